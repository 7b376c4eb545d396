#ifndef MODIFYJOB_H
#define MODIFYJOB_H

#include "core/card/conversionnotes.h"
#include "core/file/saverequest.h"
#include "core/text/documentrewrite.h"
#include "filetools/textmodifier.h"
#include "search/tooljob.h"

#include <QCoreApplication>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

class DFile;
class Editor;
class MdiArea;
class MdiSubWindow;

// A run of "Modify Files" over the entries of a scope: open files change in their editors as one
// undo step, unsaved; the model's files with "In files" and the files of a folder change on disk;
// each file gets its line.
class ModifyJob : public ToolJob
{
    Q_DECLARE_TR_FUNCTIONS(ModifyDialog)

public:
    // What the run takes from the form.
    struct Setup
    {
        MdiArea *area = nullptr;
        // The tool's name in the windows' notes about files it wrote outside a run.
        QString title;
        QString progressLabel;
        TextModifier::Options options;
        bool inFiles = false;
    };

    // What the change of one file came to.
    struct Result
    {
        bool changed = false;
        QStringList changes;
        // Why the file was not changed, where it failed.
        QString errorText;
        // What the card conversion left as written and the reals it shortened.
        ConversionNotes conversion;
    };

    ModifyJob(ToolReport &report, const Plan &plan, const Setup &setup);

    // Changes the editor's document (or its selection); not changed when nothing changed or the
    // editor is read-only (the error text then says so).
    Result modifyDocument(Editor *editor, bool selectionOnly);
    // Changes the file's text as on disk and saves it as the editor's save does, asking through
    // the run's questions; with checkOnly only tells whether there is anything to change. An open
    // document without unsaved changes is read again first when its file changed on disk, and the
    // new text goes through it (OpenDocuments). Not changed on failure or a declined save (the error
    // text says why) or when nothing changed.
    Result modifyText(const QSharedPointer<DFile> &file, bool checkOnly);

    QString skipLine(const ScopeFiles::Entry &entry) const override;
    void processEntry(const ScopeFiles::Entry &entry) override;

private:
    // Between the steps of a file's change: its name and share in the progress label, the event loop.
    DocumentRewrite::Pause pauseFor(const QSharedPointer<DFile> &file);
    // The file under way and its step in the progress label.
    void showStep(const QSharedPointer<DFile> &file, const QString &step);
    // The share of the file's change done, in the label and the bar.
    void showShare(const QSharedPointer<DFile> &file, int percent);
    // The report line of a file after modifyDocument or modifyText, and the conversion's lines.
    void reportFile(const QSharedPointer<DFile> &file, const Result &result);
    // The warnings of a card conversion: the cards it left as written, by reason, and the reals
    // it shortened.
    QStringList conversionLines(const ConversionNotes &notes) const;
    void modifyWindowFile(const QSharedPointer<DFile> &file, MdiSubWindow *window, bool selectionOnly);
    void modifyModelFile(const QSharedPointer<DFile> &file);
    void modifyFolderFile(const QSharedPointer<DFile> &file);
    // Opens the file in a window (as a model file) and changes it there.
    void openAndModify(const QSharedPointer<DFile> &file);

    const Setup setup;
};

#endif // MODIFYJOB_H
