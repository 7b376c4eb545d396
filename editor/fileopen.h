#ifndef FILEOPEN_H
#define FILEOPEN_H

#include <QSharedPointer>
#include <QString>
#include <QStringList>

class DFile;
class MdiArea;
class MdiSubWindow;

// One open of files into the document area, made for each MdiArea::addFile (one file) and
// MdiArea::addFiles (a batch, which makes one for each of its files): it checks the file, asks
// about it, reads it and builds its document in steps in a new window, stepping the area's
// progress strip when it owns it. The event loop runs in the middle of an open, so opens
// re-enter: the outermost open owns the strip, and a batch hands it to the opens of its files.
// The batch flags and the non-text answers of the batch under way are the area's fields.
class FileOpen
{
public:
    // An open that owns the strip when no other open is under way.
    explicit FileOpen(MdiArea &area);
    FileOpen(const FileOpen &) = delete;
    FileOpen &operator=(const FileOpen &) = delete;

    // Whether the file is shown in a window afterwards; a file whose open is under way is refused.
    bool open(const QSharedPointer<DFile> &file);
    // The paths opened or activated, in input order.
    QStringList openAll(const QStringList &paths);

private:
    FileOpen(MdiArea &area, bool ownsStrip);

    bool openFile(const QSharedPointer<DFile> &file);
    bool askNonText(const QSharedPointer<DFile> &file);
    // Reads the file's text; on the pool, with the event loop running, when letEventsRun is set.
    // False as well for a text with a line too long to show, whose reason goes to tooLong.
    bool streamFile(const QSharedPointer<DFile> &file, bool letEventsRun, QString *tooLong);
    // Builds the file's (empty) document from its text in steps and shows it in a new window
    // meanwhile; null when the window was closed, the open aborted or memory ran out.
    MdiSubWindow *showWhileBuilt(const QSharedPointer<DFile> &file, const QString &text, bool letEventsRun);
    MdiSubWindow *makeWindow(const QSharedPointer<DFile> &file);
    void stepProgress(const QString &text = QString());

    MdiArea &area;
    // The open steps the area's strip: it is the outermost, or its batch handed it the strip.
    const bool ownsStrip;
    int stepsTaken = 0;
};

#endif // FILEOPEN_H
