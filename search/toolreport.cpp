/*
 * Turns each call into the matching signal and keeps nothing, so a line written with no receiver
 * connected is lost.
 */
#include "search/toolreport.h"

#include <QTextCursor>

ToolReport::ToolReport(QObject *parent) : QObject(parent) { }

void ToolReport::text(const QString &line)
{
    emit textWritten(line);
}

void ToolReport::file(const QString &path, const QString &line)
{
    emit fileWritten(path, line);
}

void ToolReport::filePosition(const QString &path, const QString &line, int position, int length)
{
    emit filePositionWritten(path, line, position, length);
}

// The placeholders leave here unfilled; replacing them is up to the receiver of the signal.
void ToolReport::cursor(const QString &path, const QTextCursor &cursor, const QString &line)
{
    emit cursorWritten(path, cursor, line);
}

void ToolReport::status(const QString &text, int timeout)
{
    emit statusPosted(text, timeout);
}
