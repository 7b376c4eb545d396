#ifndef TOOLDIALOG_H
#define TOOLDIALOG_H

#include <QDialog>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include "core/settings/settingbindings.h"
#include "search/scopebox.h"
#include "search/scopefiles.h"
#include "search/tooljob.h"
#include "search/toolreport.h"
#include "search/toolrun.h"

#include <memory>

class DFile;
class DSettings;
class MdiArea;
class MdiSubWindow;
class QDialogButtonBox;

// The frame of every tool dialog (Modify, Consolidate, Process, Check Syntax, Debug, Cross-reference,
// Parse, Template, Batch Search); it lives here because the search dialog's scope box and run
// progress are its parts.
//
// exec() prepares the form's scope box for the state of the document area and the model file and
// reads the settings; an accepted done() asks the tool for the job of the run, hands it with the
// entries of its scope to a ToolRun, which writes the report block behind a window-modal progress
// dialog, then saves the settings and closes. Cancel, Escape and the close button do nothing.
//
// A tool derives from it, sets up its form (a ScopeBox "scopeBox" and a QDialogButtonBox
// "buttonBox" with Ok and Cancel, where it has them; the frame connects the box), states its
// properties and calls setupFrame(); then it makes the jobs of its runs and keeps its settings.
class ToolDialog : public QDialog
{
    Q_OBJECT

public:
    // The document area may be null: such a tool has no scopes of open files.
    ToolDialog(MdiArea *mdiArea, const QString &settingsGroup, QWidget *parent = nullptr);
    ~ToolDialog() override;

    // What the tool states of its runs, its outputs among them.
    const ToolRun::Properties &runProperties() const { return properties; }
    // Where the tool's report lines and status messages come out, of the kinds it states.
    ToolReport *toolReport() const { return report; }

signals:
    // A report line of a kind that brings the output dock forward was written.
    void displayOutputRequested();
    void helpRequested(const QString &keyword);

public slots:
    int exec() override;
    void done(int result) override;
    void setModelFile(QSharedPointer<DFile> file);
    void activateModelScope();

protected:
    // The construction steps after the form: the object name defaults to the class name; the
    // dialog takes the minimum size hint of sizeWidget (null: it keeps its size); the scope box
    // is offered its scopes; Cancel becomes the default button; the lines of the shown kinds bring
    // the output dock forward; F1 asks for help on the object name.
    void setupFrame(ScopeBox::Scopes scopes, QWidget *sizeWidget);

    // Gives the Ok button and the scope box's rows the mnemonic letters the form leaves free.
    void showEvent(QShowEvent *event) override;

    // The job of an accepted run, made from the form. Checks that can refuse the run come first:
    // they show their box and return null, which keeps the dialog open.
    virtual std::unique_ptr<ToolJob> makeJob() = 0;
    // The tool's own keys bound to its controls, loaded and saved by default.
    virtual SettingBindings ownSettings() const;
    // Reads the tool's own keys into its controls before the dialog shows (by default its bindings).
    virtual void loadOwnSettings(const DSettings &settings);
    // Writes the tool's own keys after an accepted run (by default its bindings).
    virtual void saveOwnSettings(DSettings &settings);

    // Whether Ok may be pressed: a scope can be chosen.
    bool canRun() const;
    // "<settings group><name>".
    QString ownKey(const char *name) const;
    // The folder scope's second header line: "        (path=...; filter=...; subfolders=...)".
    QString folderHeaderLine() const;
    // The header line of the scope from the texts of ScopeBox::textFor(), the folder's followed by
    // folderHeaderLine(); none for an empty text.
    ToolJob::Lines scopeHeader(ScopeBox::Scope scope, const QStringList &texts) const;
    // The scope box's settings and the tool's own keys, as written after an accepted run.
    void saveRunSettings();

    // The one sink of the tool's report lines and status messages.
    ToolReport *const report;
    // What the tool states of its runs.
    ToolRun::Properties properties;
    MdiArea *mdiArea;
    QSharedPointer<DFile> modelFile;
    const QString settingsGroup;
    ScopeBox *scopeBox = nullptr;
    QDialogButtonBox *buttonBox = nullptr;

private:
    void connectReport();
    MdiSubWindow *currentWindow() const;
    // After a run: the window the run started from comes back to the front when one of the run's
    // files took its place.
    void keepInFront(MdiSubWindow *startWindow, const ScopeFiles::List &entries);
    // A folder scope's folder: refused with the search's box when the field is empty, or when
    // the folder is missing and the tool does not refuse it itself.
    bool folderGiven();
    void fitHeight();
    void enableScopes();
    // The entries of the job's run: those of the scope box's current scope as the job asks for
    // them, or the job's own.
    ScopeFiles::List runEntries(const ToolJob &job) const;

    ScopeBox::Scopes offeredScopes;
};

#endif // TOOLDIALOG_H
