#ifndef REGULARFILE_H
#define REGULARFILE_H

#include <QCoreApplication>
#include <QIODevice>
#include <QString>

class QFile;

// Files are read only when they are regular files: the open of a named pipe waits for a writer,
// and a device or socket streams without end. The kind is asked of the path before any open, and
// again of what was opened (an open that does not wait), so that a path swapped between the two
// is refused as well.
class RegularFile
{
    Q_DECLARE_TR_FUNCTIONS(RegularFile)

public:
    // What the path names when it is something other than a regular file or a folder, such as "a
    // named pipe (FIFO)"; empty for a regular file, a folder, or when nothing is there (the open
    // says why it fails).
    static QString otherKind(const QString &path);
    // "'%1' is %2, not a regular file." for the path (native separators) and its kind; empty as above.
    static QString refusal(const QString &path);
    // Opens the file (its fileName) for reading with the further flags (such as Unbuffered);
    // false with error set to the platform's error text, or to the refusal, when it is not opened.
    static bool openForReading(QFile &file, QString *error, QIODevice::OpenMode flags = QIODevice::NotOpen);
};

#endif // REGULARFILE_H
