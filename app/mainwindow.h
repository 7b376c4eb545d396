#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include <QList>
#include <QMainWindow>
#include <QString>

class BatchSearch;
class CardHelper;
class ClickLabel;
class ConsolidateDialog;
class ContentsViewer;
class CrossReferenceDialog;
class DebugDialog;
class DSettings;
class DWeb;
class FileBrowser;
class FileList;
class Help;
class MdiArea;
class ModelTree;
class ModifyDialog;
class OptionsDialog;
class Output;
class ParseDialog;
class ProcessDialog;
class QAction;
class QDockWidget;
class QLabel;
class QToolButton;
class SearchDialog;
class SyntaxDialog;
class TemplateDialog;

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
    Help *help = nullptr;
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

signals:
    void windowShown();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;

private:
    void buildWindow();
    void buildPasteCardsMenu(const DSettings &settings);
    void buildToolBarWidgets(const DSettings &settings);
    void buildStatusBar();
    void buildDocks();
    void placeDocks();
    QDockWidget *addDock(const QString &title, const QString &objectName, QWidget *widget);
    void refreshCapsLock();
    void updateCardHelperFileType();

    QDockWidget *dockFileBrowser = nullptr;
    QDockWidget *dockFileList = nullptr;
    QDockWidget *dockCardHelper = nullptr;
    QDockWidget *dockSearchResults = nullptr;
    QDockWidget *dockToolOutput = nullptr;
};

#endif // MAINWINDOW_H
