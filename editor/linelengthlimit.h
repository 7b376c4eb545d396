#ifndef LINELENGTHLIMIT_H
#define LINELENGTHLIMIT_H

#include <QCoreApplication>
#include <QSharedPointer>
#include <QString>

class DFile;

// The longest line the editor opens. Qt lays a line out whole, on the GUI thread, whenever a view
// first shows it and after every change of it: a line of 100,000 characters takes about a quarter
// of a second to show and 50 ms a keystroke (a window's pause and typing targets), and the cost
// grows with the line (a line of a gigabyte: 20 s and 10 GB). Bulk data is 80 columns wide and a
// result file 132; a line a thousand times longer is a file whose line ends are not read as such
// (carriage returns alone) or no text at all.
class LineLengthLimit
{
    Q_DECLARE_TR_FUNCTIONS(LineLengthLimit)

public:
    // In characters; tests lower it.
    static inline qsizetype maximum = 100000;

    // The stream the file has just read, checked: when a line is longer than the limit the reason
    // is returned, naming the longest line and what the file's first bytes say of its line ends,
    // and the stream read from disk is dropped (its memory freed on the calling thread); empty when
    // every line fits. Safe on a pool thread.
    static QString refuseLongLines(const QSharedPointer<DFile> &file);

private:
    // The first bytes of the file hold a carriage return that no line feed follows.
    static bool endsLinesInCarriageReturns(const DFile &file);
};

#endif // LINELENGTHLIMIT_H
