#ifndef SYNTAXJOB_H
#define SYNTAXJOB_H

#include "checks/syntaxcheck.h"
#include "search/tooljob.h"

#include <QCoreApplication>
#include <QSharedPointer>
#include <QTextCursor>

class DFile;

// A run of "Check Syntax": the bulk-data cards of each entry checked against the card library,
// the cards whose problem is an error or (unless ignored) a warning reported linked to the card,
// a summary line per entry and the total over the run.
class SyntaxJob : public ToolJob
{
    Q_DECLARE_TR_FUNCTIONS(SyntaxDialog)

public:
    SyntaxJob(ToolReport &report, const Plan &plan, bool ignoreWarnings);

    // The cards inside the selection of the file's document.
    SyntaxCheck::Counts checkSelection(const QSharedPointer<DFile> &file, const QTextCursor &selection);
    // The cards of the file's open document.
    SyntaxCheck::Counts checkDocument(const QSharedPointer<DFile> &file);
    // The cards of the file's text; a file that cannot be read is one error.
    SyntaxCheck::Counts checkFile(const QSharedPointer<DFile> &file);

    void processEntry(const ScopeFiles::Entry &entry) override;
    QStringList finish() override;

private:
    // The file's status message, shown before its check starts.
    void announce(const QString &path);
    // The document walk from the position first to end (-1 for both: the bulk data), with its
    // summary line.
    SyntaxCheck::Counts walkDocument(const QSharedPointer<DFile> &file, int first, int end);

    const bool ignoreWarnings;
    SyntaxCheck::Counts counts;
};

#endif // SYNTAXJOB_H
