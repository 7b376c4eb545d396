#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include <QList>
#include <QMainWindow>
#include <QMetaObject>
#include <QPointer>
#include <QSharedPointer>
#include <QString>

class BatchSearch;
class CardHelper;
class ClickLabel;
class ConsolidateDialog;
class ContentsViewer;
class CrossReferenceDialog;
class DebugDialog;
class DFile;
class DFileTree;
class DSettings;
class DWeb;
class Editor;
class FileBrowser;
class FileList;
class Help;
class MdiArea;
class MdiSubWindow;
class ModelTree;
class ModifyDialog;
class OptionsDialog;
class Output;
class ParseDialog;
class ProcessDialog;
class QAction;
class QDockWidget;
class QDropEvent;
class QLabel;
class QToolButton;
class SearchDialog;
class SyntaxDialog;
class TemplateDialog;
class ToolDialog;

namespace Ui {
class MainWindow;
}

// The program's main window: its form, the document area, the docks and dialogs that live as long
// as the window, the status bar, and the connections between all of them, made once here.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    Ui::MainWindow *ui = nullptr;

    QToolButton *saveButton = nullptr;
    QLabel *updateLabel = nullptr;
    ClickLabel *encodingLabel = nullptr;
    ClickLabel *lineEndingsLabel = nullptr;
    QLabel *lineLabel = nullptr;
    QLabel *columnLabel = nullptr;
    ClickLabel *capsLabel = nullptr;
    ClickLabel *insertLabel = nullptr;
    ClickLabel *blockLabel = nullptr;
    ClickLabel *readOnlyLabel = nullptr;

    MdiArea *mdiArea = nullptr;
    FileBrowser *fileBrowser = nullptr;
    FileList *fileList = nullptr;
    ModelTree *modelTree = nullptr;
    CardHelper *cardHelper = nullptr;
    ContentsViewer *contentsViewer = nullptr;
    QPointer<Help> help; // deleted when the window closes
    SearchDialog *searchDialog = nullptr;
    Output *searchResults = nullptr;
    Output *toolOutput = nullptr;
    OptionsDialog *options = nullptr;

    // Tool dialogs, made on first use.
    BatchSearch *batchSearch = nullptr;
    ModifyDialog *modifyDialog = nullptr;
    ConsolidateDialog *consolidateDialog = nullptr;
    SyntaxDialog *syntaxDialog = nullptr;
    ProcessDialog *processDialog = nullptr;
    TemplateDialog *templateDialog = nullptr;
    ParseDialog *parseDialog = nullptr;
    CrossReferenceDialog *crossReferenceDialog = nullptr;
    DebugDialog *debugDialog = nullptr;

    DWeb *web = nullptr;

    QList<QAction *> recentFileActions;
    int newFileCounter = 0;
    QString openFileFilter;
    QString quickFindText;
    bool quickFindRestoring = false;
    int columnCopyWidth = 0;
    bool modelScopeRequested = false;

public slots:
    void showStatusMessage(const QString &text);
    void showStatusWidget(QWidget *widget);
    void updateStatusBar();
    void afterShown();
    void on_actionHelpTopics_triggered();

signals:
    void windowShown();

    // The update check.
public slots:
    void startupCheckForUpdate();
    void on_actionHelpCheckUpdate_triggered();
    void checkForUpdate(bool silent = false);
    void onUpdateReply(const QString &text, bool silent);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;

    // Opening files, recent files, the File and Configure commands, the title and the action states.
public slots:
    void addFiles(const QStringList &paths);
    void pushRecentFile(const QString &path);
    void pushRecentFile(const QString &path, bool removeOnly);
    void updateRecentFileList(const QStringList &list);
    void openRecentFile();
    void updateWindowTitle();
    void updateUi();
    void republishActiveFile();

    void on_actionFileNew_triggered();
    void on_actionFileOpen_triggered();
    void on_actionFileOpenModel_triggered();
    void on_actionFileSave_triggered();
    void on_actionFileSaveAs_triggered();
    void on_actionFileSaveModel_triggered();
    void on_actionFileSaveAll_triggered();
    void on_actionFileRevert_triggered();
    void on_actionFileRevertModel_triggered();
    void on_actionFileRevertAll_triggered();
    void on_actionFileClose_triggered();
    void on_actionFileCloseModel_triggered();
    void on_actionFileCloseAll_triggered();
    void on_actionFilePrint_triggered();
    void on_actionFileClearRecentFiles_triggered();
    void on_actionFileQuit_triggered();
    void on_actionConfigureReadOnly_toggled(bool checked);
    void on_actionConfigureModelFile_triggered(bool checked);
    void on_actionConfigureResultFile_triggered(bool checked);
    void on_actionConfigureEncoding_triggered();
    void on_actionConfigureLineEndings_triggered();

protected:
    void dropEvent(QDropEvent *event) override;

private:
    void buildRecentFilesMenu();
    // After a save under a new name the events run, then the window's file (while the window
    // lives) heads the recent list.
    void pushSavedFile(const QPointer<MdiSubWindow> &window);
    QList<QWidget *> openingFrozenLabels() const;
    void freezeForOpening();
    void unfreezeAfterOpening();
    // The current model file; null while no model is current.
    QSharedPointer<DFile> currentModelFile() const;
    // Sets the current model, or says "No active model." and answers false.
    bool checkModel(QSharedPointer<DFile> *model);
    // The loops of the All and Model commands: all windows without a tree, else the tree's.
    void saveModifiedWindows(DFileTree *tree);
    void revertWindows(DFileTree *tree);
    void closeWindows(DFileTree *tree);
    // The actions enabled exactly while there is a current window.
    QList<QAction *> windowActions() const;
    // Drops the connections made for the previous editor, then connects this one (none when null).
    void connectEditor(Editor *editor);

    QList<QMetaObject::Connection> editorConnections;

    // Edit, view and context-menu commands, the tool output, Options, About and Support.
public slots:
    void editorCopyAvailable(bool available);
    void clipboardChanged();
    void updateColumnCopy(int width);
    void showEditorContextMenu(const QPoint &pos);
    void showFileContextMenu(const QPoint &globalPos);
    void showToolOutput();

    void on_actionEditUndo_triggered();
    void on_actionEditRedo_triggered();
    void on_actionEditCut_triggered();
    void on_actionEditCopy_triggered();
    void on_actionEditPaste_triggered();
    void on_actionEditDelete_triggered();
    void on_actionEditComment_triggered();
    void on_actionEditUncomment_triggered();
    void on_actionEditCutTagged_triggered();
    void on_actionEditCopyTagged_triggered();
    void on_actionSearchTagAdd_triggered();
    void on_actionSearchTagRemove_triggered();
    void on_actionSearchTagToggle_triggered();
    void on_actionEditPasteCardsNow_triggered();
    void on_actionEditBlockMode_toggled(bool on);
    void on_actionEditInsertMode_toggled(bool on);
    void on_actionEditGoto_triggered();
    void on_actionViewZoomIn_triggered();
    void on_actionViewZoomOut_triggered();
    void on_actionViewSyntaxHighlighting_triggered(bool checked);
    void on_actionViewGridlines_triggered(bool checked);
    void on_actionViewLineHighlighting_triggered(bool checked);
    void on_actionViewLineNumbers_triggered(bool checked);
    void on_actionViewLineWrap_triggered(bool checked);
    void on_actionViewFormattingMarks_triggered(bool checked);
    void on_actionViewNextTab_triggered();
    void on_actionViewPreviousTab_triggered();
    void on_actionToolsOptions_triggered();
    void on_actionHelpAbout_triggered();
    void on_actionHelpSupport_triggered();

public:
    // The About box's rich text; the Qt warning shows when runtimeQtVersion is not the build's.
    static QString aboutText(const QString &runtimeQtVersion);
    // The Support box's rich text: the forum and a mail link whose subject names the version.
    static QString supportText();

private:
    // The active window's editor; null without an active window.
    Editor *activeEditor() const;

    // The checking tools: building each dialog once, wiring it and running it.
public slots:
    void on_actionToolsCheckSyntax_triggered();
    // Builds and wires the cross-reference dialog once.
    void initCrossRefDlg();
    void on_actionToolsCrossreference_triggered();
    void on_actionToolsDebug_triggered();
    void on_actionToolsModifyFiles_triggered();
    void on_actionToolsConsolidateFiles_triggered();
    void on_actionToolsProcess_triggered();
    void on_actionToolsTemplate_triggered();

public:
    // A model-tree request: the tool opens with the model as its scope.
    void runToolOnModel(void (MainWindow::*command)());

public slots:
    // The parse tool, also asked for by the contents dock.
    void on_actionToolsParse_triggered();

private:
    // Wires a new tool dialog as it states: the model file, the kinds of its report that reach
    // "Tool Output" and the status bar, the request to show the output; and help for every one.
    void connectToolDialog(ToolDialog *dialog);
    // The dialog of a tool built on the document area, made and wired at its first use.
    template<class Dialog> Dialog *madeOnce(Dialog *&dialog);
    // Runs a dialog that offers the model scope, with that scope when the model tree asked for it.
    void execWithModelScope(ToolDialog *dialog);

private:
    void buildWindow();
    void buildPasteCardsMenu();
    void buildToolBarWidgets();
    void buildStatusBar();
    void buildDocks();
    void placeDocks();
    // Without stored geometry or dock layout: a window and docks sized to the screen.
    void fitFirstStartGeometry();
    void fitFirstStartDocks();
    QDockWidget *addDock(const QString &title, const QString &objectName, QWidget *widget);
    void refreshCapsLock();
    void updateCardHelperFileType();
    // Loads the library of a new choice; one that could not be loaded says why in the status bar
    // and on the options' General page.
    void loadCardLibrary();
    // The reason the card library is missing, as the status bar's message when it has none.
    void restoreLibraryError();
    bool progressShown = false; // between the strip's start and its end

    QDockWidget *dockFileBrowser = nullptr;
    QDockWidget *dockFileList = nullptr;
    QDockWidget *dockModelTree = nullptr;
    QDockWidget *dockCardHelper = nullptr;
    QDockWidget *dockSearchResults = nullptr;
    QDockWidget *dockToolOutput = nullptr;

    // The search dialog and quick find.
public slots:
    void updateQuickFindStatus(const QString &message);
    void on_actionSearchFind_toggled(bool on);
    void on_actionSearchQuickFind_triggered();
    void on_comboSearchQuickFind_activated(int index);
    void on_comboSearchQuickFind_editTextChanged(const QString &text);
    void on_actionSearchQuickFindNext_triggered();
    void on_actionSearchQuickFindPrevious_triggered();
    void on_actionSearchQuickFindAll_triggered(bool checked);
    void on_actionSearchQuickFindMatchCase_triggered(bool checked);
    void on_actionSearchQuickFindMatchWholeWords_triggered(bool checked);
    void on_actionSearchQuickFindIgnoreComments_triggered(bool checked);
    void on_actionSearchQuickFindRegularExpression_triggered(bool checked);
    void on_actionToolsBatchSearch_triggered();

private:
    void buildSearchDialog();
    // Gives the quick-find box the dialog's find history, once.
    void bindQuickFindHistory();
    void keepQuickFindText();
    void restoreQuickFindText();
    void updateQuickFindMaxLength();
    void uncheckFindAction();
    void showSearchResults();
    // The editor quick find works on: the current sub-window's.
    Editor *quickFindEditor() const;
    void quickFindNext(bool backward);
    void quickFindAll(bool checked);

    QMetaObject::Connection quickFindStatusConnection;
    bool quickFindActivated = false;

    // The contents outline dock.
public slots:
    void showContentsOptions();

private:
    void buildContentsDock();

    QDockWidget *dockContentsViewer = nullptr;
};

#endif // MAINWINDOW_H
