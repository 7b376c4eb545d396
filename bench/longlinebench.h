#ifndef LONGLINEBENCH_H
#define LONGLINEBENCH_H

#include <QStringList>

// The editor benchmark's lines on decks that hold a very long line: a gigabyte in one line and
// 100 MB with carriage returns alone between its lines, each opened into a shown document area
// against the same bytes in ordinary lines. Every open runs in a fresh process of the benchmark
// itself, so that each starts from a fresh heap and its peak resident size is its own.
namespace LongLineBench {

// The option that makes the benchmark a measuring child: "<option> <file>".
extern const char childOption[];
// The child's work: opens the file, prints one line of figures and returns its exit code.
int runChild(const QStringList &arguments);
// The lines, in the parent.
void printLines();

} // namespace LongLineBench

#endif // LONGLINEBENCH_H
