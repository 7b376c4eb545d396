#ifndef OUTPUTRECORDER_H
#define OUTPUTRECORDER_H

#include <QObject>
#include <QStringList>

class ToolDialog;

// The report lines and status messages of tool dialogs, in the order written. A line linked to a
// file position ends with " [<file name>:<first line of the linked text>]", a line linked to a file
// with " [<file name>]". With splitLines a text of several lines gives one entry per line.
class OutputRecorder : public QObject
{
public:
    explicit OutputRecorder(bool splitLines = false);
    void listen(ToolDialog *dialog);

    QStringList lines;
    QStringList statuses;

private:
    void add(const QString &text);

    bool splitLines;
};

#endif // OUTPUTRECORDER_H
