#ifndef LINELENGTHLIMIT_H
#define LINELENGTHLIMIT_H

#include <QCoreApplication>
#include <QSharedPointer>
#include <QString>

#include <atomic>

class DFile;

// The longest line the editor opens. Qt lays a line out whole, on the GUI thread, whenever a view
// first shows it and after every change of it, so the cost grows with the line: one of 50,000
// characters shows in about 0.13 s and takes 40 ms a keystroke (within a window's pause and typing
// targets), one of 100,000 already misses both, one of a gigabyte took 20 s and 10 GB. Bulk data is
// 80 columns wide and a result file 132: a line hundreds of times longer is a file whose line ends
// are not read as such (carriage returns alone) or no text at all.
class LineLengthLimit
{
    Q_DECLARE_TR_FUNCTIONS(LineLengthLimit)

public:
    // In characters; tests lower it.
    static inline qsizetype maximum = 50000;

    // DFile::stream(), then the text read checked: false when the read failed, or when a line is
    // longer than the limit, with the reason in tooLong (the longest line, and what the file's
    // first bytes say of its line ends) and the text read from disk dropped, its memory freed on
    // the calling thread. Safe on a pool thread.
    static bool stream(const QSharedPointer<DFile> &file, QString *tooLong, std::atomic<qint64> *bytesRead = nullptr);

private:
    // The reason for the file's stream, empty when every line fits.
    static QString refuseLongLines(const QSharedPointer<DFile> &file);
    // The first bytes of the file hold a carriage return that no line feed follows.
    static bool endsLinesInCarriageReturns(const DFile &file);
};

#endif // LINELENGTHLIMIT_H
