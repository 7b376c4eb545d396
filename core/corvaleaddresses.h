#ifndef CORVALEADDRESSES_H
#define CORVALEADDRESSES_H

// The project's web site, forum and support mailbox: every text that names one takes it from here.
// They lie under the reserved example domain until the project has its own.
namespace CorvaleAddresses {

constexpr const char webSite[] = "corvale.example";
constexpr const char webSiteUrl[] = "https://corvale.example/";
constexpr const char forumUrl[] = "https://forum.corvale.example/";
constexpr const char supportMailbox[] = "support@corvale.example";

} // namespace CorvaleAddresses

#endif // CORVALEADDRESSES_H
