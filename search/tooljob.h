#ifndef TOOLJOB_H
#define TOOLJOB_H

#include "search/scopebox.h"
#include "search/scopefiles.h"

#include <QString>
#include <QStringList>
#include <QVector>

// What a tool answers to the run of its report (ToolRun), in the order the run asks: the header,
// the start of the walk, each entry (or why it is left alone), the end of the walk, the totals and
// a last word after the closing row. The lines go where the tool says.
class ToolJob
{
public:
    // A report line, linked to a whole file when it has a path.
    struct Line
    {
        Line(const QString &text, const QString &path = QString()) : text(text), path(path) { }
        QString text;
        QString path;
    };
    using Lines = QVector<Line>;

    virtual ~ToolJob() = default;

    // Lines beginning "Actions:" that name what the run works on.
    virtual Lines headerLines(ScopeBox::Scope scope) const = 0;
    // Before the first entry, after the progress range was set for the entries.
    virtual void startWalk(const ScopeFiles::List &list);
    // The line of an entry with a skip reason, linked to it; an empty line lets the entry be visited.
    virtual QString skipLine(const ScopeFiles::Entry &entry) const = 0;
    virtual void processEntry(const ScopeFiles::Entry &entry) = 0;
    // After the walk, before the report's closing lines.
    virtual void endWalk();
    // Lines beginning "TOTAL" over the entries done.
    virtual QStringList totalLines() const = 0;
    // After the closing row, for instance a final status message.
    virtual void finishRun();
    virtual void writeLine(const QString &text) = 0;
    virtual void writeFileLine(const QString &path, const QString &text) = 0;
};

#endif // TOOLJOB_H
