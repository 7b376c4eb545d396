#ifndef TOOLDIALOG_H
#define TOOLDIALOG_H

#include <QDialog>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QTextCursor>
#include <QVector>

#include "core/settingbindings.h"
#include "search/scopebox.h"
#include "search/scopefiles.h"

class DFile;
class DSettings;
class MdiArea;
class MdiSubWindow;
class QDialogButtonBox;
class ToolProgressDialog;
class ToolWrites;

// The frame of the tool dialogs. exec() prepares the form's scope box for the state of the
// document area and the model file and reads the settings; an accepted done() runs the tool behind
// a window-modal progress dialog and writes the report block to the output dock: the "Actions:"
// header, the per-file work of the chosen scope, the cancellation line, the totals and the closing
// "~" row; then it saves the settings and closes. Cancel, Escape and the close button do nothing.
//
// A tool derives from it, sets up its form (a ScopeBox "scopeBox" and a QDialogButtonBox
// "buttonBox" with Ok and Cancel, where it has them; the frame connects the box) and calls
// setupFrame(); then it implements the hooks below.
class ToolDialog : public QDialog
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
    // An empty label: the run shows no progress dialog.
    virtual QString progressLabel() const = 0;
    // Lines beginning "Actions:" that name the scope.
    virtual QStringList headerLines(ScopeBox::Scope scope) const = 0;
    // The folder scope's second header line: "        (path=...; filter=...; subfolders=...)".
    QString folderHeaderLine() const;
    // The header line of the scope from the texts of ScopeBox::textFor(), the folder's followed by
    // folderHeaderLine(); none for an empty text.
    QStringList scopeHeader(ScopeBox::Scope scope, const QStringList &texts) const;
    // The work of the run; the default walks the scope's entries through the hooks below.
    virtual void work(ScopeBox::Scope scope);
    // What the walk visits of the scope: by default every file of the model's INCLUDE tree, and
    // for tools that write files the folder's links out of the folder given apart.
    virtual ScopeFiles::Request scopeRequest() const;
    virtual bool writesFiles() const;
    // Before the first entry, after the progress maximum was set for the entries.
    virtual void startWalk(const ScopeFiles::List &list);
    // The progress steps of one entry, which the tool moves through itself; 0 (the default): the
    // frame moves the value one step per entry.
    virtual int progressSteps() const;
    // The line of an entry with a skip reason, linked to it; an empty line lets the entry be visited.
    // By default " Checking file: %1, skipped - not a text file." and " Checking file: %1, skipped -
    // linked from outside the folder." in the frame's words (%1 the path).
    virtual QString skipLine(const ScopeFiles::Entry &entry) const;
    // Each entry that is not skipped; by default the selection, an open file or another file to
    // the hooks below.
    virtual void processEntry(const ScopeFiles::Entry &entry);
    virtual void processSelection(MdiSubWindow *window, const QTextCursor &selection);
    // The active file, and each open file.
    virtual void processOpenFile(MdiSubWindow *window);
    // Each file of the model and folder scopes.
    virtual void processFile(const QSharedPointer<DFile> &file);
    // After the walk, before the report's closing lines.
    virtual void endWalk();
    // Whether a cancel ends the walk; a tool that goes on reports the cancel for each entry left.
    virtual bool stopsOnCancel() const;
    // Empty: the tool writes no cancellation line.
    virtual QString cancelLine() const;
    // Lines beginning "TOTAL" over the files done.
    virtual QStringList totalLines() const = 0;
    // 0: no closing row.
    virtual int closingRowLength() const;
    // After the closing row, for instance a final status message.
    virtual void finishRun();
    // Writes the tool's own keys after an accepted run (by default its bindings).
    virtual void saveOwnSettings(DSettings &settings) const;
    // The scope box's settings and the tool's own keys, as written after an accepted run.
    void saveRunSettings() const;
    // Where the frame's report lines go: by default outputText and outputFile.
    virtual void writeLine(const QString &text);
    virtual void writeFileLine(const QString &path, const QString &text);

    // The progress dialog of the run under way (null outside done() and in a run without one).
    ToolProgressDialog *progress() const;
    // How the run under way reads and writes files open in the document area (null outside
    // done()); while it runs, the windows keep their questions about changes on disk.
    const ToolWrites *toolWrites() const;
    // The one question of a run's cancellation: whether the user cancelled it. pollCancel() lets
    // the event loop run first, so that a click on Cancel is seen.
    bool canceled() const;
    bool pollCancel();
    // The walk ends after the entry under way, as after a cancel but without one.
    void stopWalk();

    MdiArea *mdiArea;
    QSharedPointer<DFile> modelFile;
    const QString settingsGroup;
    ScopeBox *scopeBox = nullptr;
    QDialogButtonBox *buttonBox = nullptr;

private:
    MdiSubWindow *currentWindow() const;
    void fitHeight();
    void enableScopes();
    void walk(const ScopeFiles::List &list, int steps);

    ScopeBox::Scopes offeredScopes;
    ToolProgressDialog *runProgress = nullptr;
    const ToolWrites *runWrites = nullptr;
    bool walkStopped = false;
    // The model whose INCLUDE tree the run walked.
    QSharedPointer<DFile> walkedModel;
};

#endif // TOOLDIALOG_H
