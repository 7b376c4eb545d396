#ifndef DEBUGJOB_H
#define DEBUGJOB_H

#include "checks/crossreferencechoice.h"
#include "core/card/dfilecard.h"
#include "search/tooljob.h"

#include <QCoreApplication>
#include <QHash>
#include <QSharedPointer>
#include <QVector>

class DFile;
class DFileTreeItem;
class DModel;

// A run of "Debug Model Files": every entry is a model file whose INCLUDE tree is checked for
// missing and duplicate files, whose cards with syntax problems are listed, and which is
// cross-referenced with the checks and options the cross-reference dialog had when the run was
// made. Changes no file.
class DebugJob : public ToolJob
{
    Q_DECLARE_TR_FUNCTIONS(DebugDialog)

public:
    // What the run takes from the form.
    struct Setup
    {
        // The cross reference's checks, whose output buffer also bounds each list of syntax problems.
        CrossReferenceChoice crossReference;
        // 0: all three steps, 1: the INCLUDE tree and the syntax, 2: the INCLUDE tree only.
        int steps = 0;
        int levels = 0;
        // The root folder that the INCLUDE statements are resolved against, in place of the tree's own.
        bool changeRoot = false;
        QString rootDir;
        bool ignoreSyntaxWarnings = false;
    };

    DebugJob(ToolReport &report, const Plan &plan, const Setup &setup);

    void processEntry(const ScopeFiles::Entry &entry) override;
    QStringList finish() override;

private:
    // The card indexes of the INCLUDE files of the models already debugged in the run.
    using CardIndexCache = QHash<DFile *, QSharedPointer<QVector<DFileCard>>>;

    // The chosen steps on one model file; true when no issue was found or the model was left early.
    bool debugModelFile(const QSharedPointer<DFile> &modelFile);
    // Step 1: false after INCLUDE tree errors; cancelled is set when the user stopped the walk.
    bool checkIncludeTree(const QSharedPointer<DFile> &modelFile, bool *cancelled);
    // A line of a problem list: a card, whose problem is found when it is reported, or (card null)
    // a replication line of the file at that position.
    struct SyntaxLine
    {
        const DFileCard *card;
        DFile *file;
        int position;
        int length = 0;
    };
    // The warnings: the cards with one (none when they are ignored) and the replication lines.
    QVector<SyntaxLine> warningLines(const QSharedPointer<DFile> &modelFile, const DModel *table) const;
    static QVector<SyntaxLine> errorLines(const DModel *table);
    // The lines of one problem list, the cards among them whose kind fits the list, up to the
    // output buffer.
    void reportSyntax(const QSharedPointer<DFile> &modelFile, const QVector<SyntaxLine> &lines, bool errors);
    void reportTreeItem(const DFileTreeItem *item, const QString &text);
    QString issuesText(bool finished) const;

    const Setup setup;
    const bool libraryLoaded;
    const int outputBuffer;
    CardIndexCache cache;
    int checkedCount = 0;
    int issuesCount = 0;
    bool canceled = false;
};

#endif // DEBUGJOB_H
