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

class DFile;
class DSettings;
class MdiArea;
class MdiSubWindow;
class QDialogButtonBox;
class ToolProgressDialog;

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
    virtual QString progressLabel() const = 0;
    // Lines beginning "Actions:" that name the scope.
    virtual QStringList headerLines(ScopeBox::Scope scope) const = 0;
    // The folder scope's second header line: "        (path=...; filter=...; subfolders=...)".
    QString folderHeaderLine() const;
    // The work of the chosen scope; the default walks the scope's files through the hooks below.
    virtual void work(ScopeBox::Scope scope);
    // The files of the model scope; by default every file of the model's INCLUDE tree.
    virtual QVector<QSharedPointer<DFile>> modelScopeFiles(int levels) const;
    virtual void processSelection(MdiSubWindow *window, const QTextCursor &selection);
    // The active file, and each open file.
    virtual void processOpenFile(MdiSubWindow *window);
    // Each file of the model and folder scopes, except the ones skipped.
    virtual void processFile(const QSharedPointer<DFile> &file);
    // " Checking file: %1, skipped - not a text file." in the tool's words (%1 the path); an
    // empty text lets files that are not text reach processFile().
    virtual QString notTextLine() const;
    // Tools that write the files they visit: folder files reached through a link out of the
    // folder are skipped with outsideFolderLine().
    virtual bool writesFiles() const;
    virtual QString outsideFolderLine() const;
    virtual QString cancelLine() const;
    // Lines beginning "TOTAL" over the files done.
    virtual QStringList totalLines() const = 0;
    virtual int closingRowLength() const;
    // After the closing row, for instance a final status message.
    virtual void finishRun();
    // Writes the tool's own keys after an accepted run (by default its bindings).
    virtual void saveOwnSettings(DSettings &settings) const;

    // The progress dialog of the run under way (null outside done()), and whether it was cancelled.
    ToolProgressDialog *progress() const;
    bool canceled() const;

    MdiArea *mdiArea;
    QSharedPointer<DFile> modelFile;
    const QString settingsGroup;
    ScopeBox *scopeBox = nullptr;
    QDialogButtonBox *buttonBox = nullptr;

private:
    MdiSubWindow *currentWindow() const;
    void enableScopes();
    void runWindows(const QList<MdiSubWindow *> &windows);
    void runFiles(const QVector<QSharedPointer<DFile>> &files, const QVector<QSharedPointer<DFile>> &outside);

    ScopeBox::Scopes offeredScopes;
    ToolProgressDialog *runProgress = nullptr;
};

#endif // TOOLDIALOG_H
