#ifndef MODIFYDIALOG_H
#define MODIFYDIALOG_H

#include "core/text/documenteditrun.h"
#include "core/save/saverequest.h"
#include "filetools/textmodifier.h"
#include "search/tooldialog.h"

#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include <memory>

class DFile;
class Editor;
class SaveQuestions;

namespace Ui {
class ModifyDialog;
}

// "Modify Files": the final line break, tabs to blanks, the card format and trailing blanks over
// a scope. Open files change in their editors as one undo step, unsaved; the model's files with
// "In files" and the files of a folder change on disk after a confirmation.
class ModifyDialog : public ToolDialog
{
    Q_OBJECT

public:
    explicit ModifyDialog(MdiArea *mdiArea, QWidget *parent = nullptr);
    ~ModifyDialog() override;

    // The chosen operations, as "'Ensure newline at end of file' & ..." for the header.
    QString actionsText() const;
    TextModifier::Options options() const;

    // Changes the editor's document (or its selection); false when nothing changed or the editor
    // is read-only (the error text then says so).
    bool modifyDocument(Editor *editor, bool selectionOnly);
    // Changes the file's text as on disk and saves it as the editor's save does, asking through
    // the run's questions (none outside a run: a concern then skips the file); with checkOnly only
    // tells whether there is anything to change. An open document without unsaved changes is
    // read again first when its file changed on disk, and the new text goes through it (ToolWrites).
    // False on failure or a declined save (the error text says why) or when nothing changed.
    bool modifyText(QSharedPointer<DFile> file, bool checkOnly);

    // The change list, the error text and the names of the cards left as written (read by the
    // solver in small field only) of the file last worked on.
    QStringList changes;
    QString errorText;
    QStringList keptCards;

public slots:
    void updateUi();

protected:
    void loadOwnSettings(const DSettings &settings) override;
    bool acceptRun() override;
    Lines headerLines(ScopeBox::Scope scope) const override;
    QString skipLine(const ScopeFiles::Entry &entry) const override;
    void startWalk(const ScopeFiles::List &list) override;
    void processEntry(const ScopeFiles::Entry &entry) override;
    void endWalk() override;
    QStringList totalLines() const override;
    SettingBindings ownSettings() const override;

private slots:
    void on_cbCleanWhitespace_clicked();
    void on_cbEnsureNewlineAtEnd_clicked();
    void on_cbConvertTabs_clicked();
    void on_cbConvertCards_clicked();

private:
    // Between the steps of a file's change: its name and share in the progress label, the event loop.
    DocumentEditRun::Pause pauseFor(const QSharedPointer<DFile> &file);
    // The file under way and its step in the progress label.
    void showStep(const QSharedPointer<DFile> &file, const QString &step);
    // The report line of a file after modifyDocument or modifyText.
    void reportFile(const QSharedPointer<DFile> &file, bool changed);
    void modifyWindowFile(const QSharedPointer<DFile> &file, MdiSubWindow *window, bool selectionOnly);
    void modifyModelFile(const QSharedPointer<DFile> &file);
    void modifyFolderFile(const QSharedPointer<DFile> &file);
    // Opens the file in a window (as a model file) and changes it there.
    void openAndModify(const QSharedPointer<DFile> &file);

    Ui::ModifyDialog *ui;
    // The save questions of the run under way.
    std::unique_ptr<SaveQuestions> runQuestions;
    SaveRequest::Ask saveQuestions;
};

#endif // MODIFYDIALOG_H
