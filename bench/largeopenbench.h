#ifndef LARGEOPENBENCH_H
#define LARGEOPENBENCH_H

#include <QString>
#include <QStringList>
#include <QVector>

// The core benchmark's lines on the 4M-card decks: open + decode + index, each run in a fresh
// process of the benchmark itself (so that every open starts from a fresh heap, and huge pages
// can be on or off), against the field scan of the small deck's text.
namespace LargeOpenBench {

struct Deck
{
    QString name; // its field format
    QString path;
};

// The option that makes the benchmark a measuring child: "<option> <deck> [one-thread]".
extern const char childOption[];
// The child's work: prints one line of figures and returns its exit code.
int runChild(const QStringList &arguments);
// The lines, in the parent: the small deck first; fieldScanSeconds is the field scan of its text.
void printLines(const QVector<Deck> &decks, double fieldScanSeconds);

} // namespace LargeOpenBench

#endif // LARGEOPENBENCH_H
