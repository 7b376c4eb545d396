#ifndef PRIVATEMEMBER_H
#define PRIVATEMEMBER_H

// Hands over a member that Qt keeps private, for the few things its own undo and destruction do
// that no public function does: an explicit instantiation may name a private member, and the
// friend it defines gives it to opened(Tag). Tag (a struct outside any unnamed namespace) names
// the member's type as Type and declares friend Type opened(Tag).
template<typename Tag, typename Tag::Type member> struct PrivateMember
{
    friend typename Tag::Type opened(Tag) { return member; }
};

#endif // PRIVATEMEMBER_H
