#ifndef TOOLDIALOG_H
#define TOOLDIALOG_H

#include <QDialog>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QTextCursor>
#include <QVector>

#include "core/settings/settingbindings.h"
#include "search/scopebox.h"
#include "search/scopefiles.h"
#include "search/tooljob.h"
#include "search/toolreport.h"
#include "search/toolrun.h"

class DFile;
class DSettings;
class MdiArea;
class MdiSubWindow;
class QDialogButtonBox;
class ToolProgressDialog;
class ToolWrites;

// The frame of every tool dialog (Modify, Consolidate, Process, Check Syntax, Debug, Cross-reference,
// Parse, Template, Batch Search); it lives here because the search dialog's scope box and run
// progress are its parts.
//
// exec() prepares the form's scope box for the state of the document area and the model file and
// reads the settings; an accepted done() hands the entries of the run and the tool, as the job
// that answers for them, to a ToolRun, which writes the report block behind a window-modal
// progress dialog; then it saves the settings and closes. Cancel, Escape and the close button do
// nothing.
//
// A tool derives from it, sets up its form (a ScopeBox "scopeBox" and a QDialogButtonBox
// "buttonBox" with Ok and Cancel, where it has them; the frame connects the box), states its
// properties and calls setupFrame(); then it answers the job's questions and the hooks below.
class ToolDialog : public QDialog, protected ToolJob
{
    Q_OBJECT

public:
    // The document area may be null: such a tool has no scopes of open files.
    ToolDialog(MdiArea *mdiArea, const QString &settingsGroup, QWidget *parent = nullptr);
    ~ToolDialog() override;

signals:
    void outputText(const QString &text);
    void outputFile(const QString &path, const QString &text);
    void outputFilePosition(const QString &path, const QString &text, int position, int length);
    void outputCursor(const QString &path, const QTextCursor &cursor, const QString &text);
    void postStatus(const QString &text, int timeout);
    void postStatus(const QString &text);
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
    // is offered its scopes; Cancel becomes the default button; every outputText line (with
    // fileLinesShowOutput also every outputFile line) brings the output dock forward; F1 asks for
    // help on the object name.
    void setupFrame(ScopeBox::Scopes scopes, QWidget *sizeWidget, bool fileLinesShowOutput = false);

    // Hooks of exec(): whether Ok may be pressed (by default: a scope can be chosen), and the
    // tool's own keys, read into its controls before the dialog shows (by default its bindings).
    virtual bool canRun() const;
    virtual void loadOwnSettings(const DSettings &settings);
    // The tool's own keys bound to its controls, loaded and saved by default.
    virtual SettingBindings ownSettings() const;
    // "<settings group><name>".
    QString ownKey(const char *name) const;

    // Hooks of an accepted done(), in the order they are asked.
    // Checks that can refuse the run: show the message box and return false to keep the dialog open.
    virtual bool acceptRun();
    // The entries of the run; by default those of the scope box's current scope, as scopeRequest()
    // asks for them.
    virtual ScopeFiles::List runEntries() const;
    // What the walk visits of the scope: by default every file of the model's INCLUDE tree, and
    // for tools that write files the folder's links out of the folder given apart.
    virtual ScopeFiles::Request scopeRequest() const;

    // The folder scope's second header line: "        (path=...; filter=...; subfolders=...)".
    QString folderHeaderLine() const;
    // The header line of the scope from the texts of ScopeBox::textFor(), the folder's followed by
    // folderHeaderLine(); none for an empty text.
    Lines scopeHeader(ScopeBox::Scope scope, const QStringList &texts) const;
    // By default " Checking file: %1, skipped - not a text file." and " Checking file: %1, skipped -
    // linked from outside the folder." in the frame's words (%1 the path).
    QString skipLine(const ScopeFiles::Entry &entry) const override;
    // Writes the tool's own keys after an accepted run (by default its bindings).
    virtual void saveOwnSettings(DSettings &settings) const;
    // The scope box's settings and the tool's own keys, as written after an accepted run.
    void saveRunSettings() const;
    // Where the report lines go: the dialog's report.
    void writeLine(const QString &text) override;
    void writeFileLine(const QString &path, const QString &text) override;

    // The edit cursor of an entry's window: the selection of a Selection entry.
    static QTextCursor editCursor(const ScopeFiles::Entry &entry);

    // The progress dialog of the run under way (null outside done() and in a run without one).
    ToolProgressDialog *progress() const;
    // How the run under way reads and writes files open in the document area (null outside
    // done()); while it runs, the windows keep their questions about changes on disk.
    const ToolWrites *toolWrites() const;
    // The run's one cancel question (ToolRun::pollCancel); false outside a run.
    bool pollCancel();
    // The walk ends after the entry under way, as after a cancel but without one.
    void stopWalk();
    // ToolRun::startStage of the run under way.
    void startStage(const QString &label, int steps);

    // The one sink of the tool's report lines and status messages, which the frame turns into the
    // dialog's output signals.
    ToolReport *const report;
    // What the tool states of its runs; a value that depends on the run is set in acceptRun().
    ToolRun::Properties properties;
    MdiArea *mdiArea;
    QSharedPointer<DFile> modelFile;
    const QString settingsGroup;
    ScopeBox *scopeBox = nullptr;
    QDialogButtonBox *buttonBox = nullptr;

private:
    MdiSubWindow *currentWindow() const;
    void fitHeight();
    void enableScopes();

    ScopeBox::Scopes offeredScopes;
    ToolRun *currentRun = nullptr;
    const ToolWrites *runWrites = nullptr;
};

#endif // TOOLDIALOG_H
