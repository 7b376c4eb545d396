/*
 * Turns the signals of a dialog's tool report into plain strings that tests can compare, links
 * included as a suffix in brackets. Listening must begin before the run whose output is wanted,
 * since nothing written earlier is fetched.
 */
#include "outputrecorder.h"

#include "search/tooldialog.h"

#include <QFile>
#include <QFileInfo>

OutputRecorder::OutputRecorder(bool splitLines) : splitLines(splitLines) { }

void OutputRecorder::listen(ToolDialog *dialog)
{
    connect(dialog->toolReport(), &ToolReport::textWritten, this, [this](const QString &text) { add(text); });
    connect(dialog->toolReport(), &ToolReport::fileWritten, this,
            [this](const QString &path, const QString &text) { add(text + " [" + QFileInfo(path).fileName() + "]"); });
    connect(dialog->toolReport(), &ToolReport::filePositionWritten, this,
            [this](const QString &path, const QString &text, int position, int length) {
                QFile file(path);
                file.open(QIODevice::ReadOnly);
                // The text is read from disk as the signal arrives. Latin-1 gives one character
                // for each byte, so position and length count bytes of the file.
                const QString linked = QString::fromLatin1(file.readAll()).mid(position, length).section('\n', 0, 0);
                add(text + " [" + QFileInfo(path).fileName() + ":" + linked + "]");
            });
    connect(dialog->toolReport(), &ToolReport::statusPosted, this,
            [this](const QString &text, int) { statuses << text; });
}

void OutputRecorder::add(const QString &text)
{
    if (splitLines)
        lines << text.split('\n');
    else
        lines << text;
}
