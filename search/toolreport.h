#ifndef TOOLREPORT_H
#define TOOLREPORT_H

#include <QFlags>
#include <QObject>
#include <QString>

class QTextCursor;

// The one way out of a tool's report: lines without a link, lines linked to a whole file, to a
// character range of a file's text or to the selection of a cursor in an open document, and
// status-bar messages. The tool dialog frame turns them into the dialog's output signals; a tool
// and its runs write through it alone. Lines written on a thread of the pool reach the receivers
// in their order once the GUI thread delivers its posted events.
class ToolReport : public QObject
{
    Q_OBJECT

public:
    // What a tool writes, as it states its outputs.
    enum Kind { TextLines = 0x1, FileLines = 0x2, FilePositionLines = 0x4, CursorLines = 0x8, StatusMessages = 0x10 };
    Q_DECLARE_FLAGS(Kinds, Kind)

    explicit ToolReport(QObject *parent = nullptr);

    // A line without a link (it may hold line feeds).
    void text(const QString &line);
    void file(const QString &path, const QString &line);
    void filePosition(const QString &path, const QString &line, int position, int length);
    // "%1" and "%2" in the line become the 1-based line number and the selected text.
    void cursor(const QString &path, const QTextCursor &cursor, const QString &line);
    // Timeout 0: until replaced.
    void status(const QString &text, int timeout = 0);

signals:
    void textWritten(const QString &line);
    void fileWritten(const QString &path, const QString &line);
    void filePositionWritten(const QString &path, const QString &line, int position, int length);
    void cursorWritten(const QString &path, const QTextCursor &cursor, const QString &line);
    void statusPosted(const QString &text, int timeout);
};

Q_DECLARE_OPERATORS_FOR_FLAGS(ToolReport::Kinds)

#endif // TOOLREPORT_H
