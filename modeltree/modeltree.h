#ifndef MODELTREE_H
#define MODELTREE_H

#include <QFuture>
#include <QFutureWatcher>
#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QMetaObject>
#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QSharedPointer>
#include <QString>

class DFile;
class DFileTree;
class DModelView;
class ExportMenu;
class ProgressWidget;
class QAction;
class QActionGroup;
class QItemSelectionModel;
class QLabel;
class QMenu;
class QTreeView;
class TreeIterator;

namespace Ui {
class ModelTree;
}

// The window inside the "Model Tree" dock: the INCLUDE tree of one model file, or the table of its
// cards, with the commands on its files and the exports of tree items, file data and cards.
class ModelTree : public QMainWindow
{
    Q_OBJECT

public:
    // How the tree of a model file was left, applied when the dock shows that file again.
    struct ViewState
    {
        QItemSelectionModel *selectionModel = nullptr; // owned by the tree view
        QList<QPersistentModelIndex> expandedIndexes;
        int scrollValue = 0;
    };

    // The export option word, one bit per checkable option of the export menus.
    enum ExportOption {
        ExportCardMode = 0x1, // the dock was in card mode when the export started
        ExportTreeView = 0x2,
        ExportFileData = 0x4,
        ExportCardData = 0x8,
        ExportCards = 0x10,
        ExportSelection = 0x20,
        ExportCurrentView = 0x40,
        ExportAllItems = 0x80,
        ExportToClipboard = 0x100,
        ExportToWindow = 0x200,
        ExportToFile = 0x400,
        ExportDelimiterTab = 0x800,
        ExportDelimiterComma = 0x1000,
        ExportIncludeHeader = 0x2000,
        ExportCardsOriginal = 0x4000,
        ExportCardsConvertDifferent = 0x8000,
        ExportCardsConvertAll = 0x10000,
        ExportCardsFixed = 0x20000,
        ExportCardsFree = 0x40000,
        ExportCardsSmall = 0x80000,
        ExportCardsLarge = 0x100000,
        ExportCardsPrecision = 0x200000
    };
    using ExportOptions = int;
    static const ExportOptions defaultExportOptions = 0xA6A42;
    // Expanding the card view to depth k asks first above this many cards / 10^k.
    static const int expandLimit = 100000;

    explicit ModelTree(QWidget *parent = nullptr);
    ~ModelTree() override;

    // The model file shown (null while none is); also a file that is no model file.
    QSharedPointer<DFile> currentModelFile() const { return modelFile; }
    bool isAnchored() const { return anchored; }
    bool isCardMode() const { return cardMode; }
    int treeExpansionLevel() const { return treeLevel; }
    int cardExpansionLevel() const { return cardLevel; }
    QTreeView *treeView() const;
    DModelView *cardView() const { return modelView; }
    QLabel *countLabel() const { return labelCount; }
    ExportMenu *exportMenu() const { return menuExport; }
    // The export started last is still running.
    bool isExporting() const;

    ExportOptions exportOptions() const;
    void setExportOptions(ExportOptions options);

    // The walk of an export with these options over the view shown now, its items collected; stale
    // tells that a card's file changed since its card index was built. Null without a model.
    TreeIterator *exportWalker(int options, bool *stale);

    // The state of the context menu for an index of the tree, as showCustomContextMenu opens it.
    void prepareContextMenu(const QModelIndex &index);

signals:
    void modelFileChanged(QSharedPointer<DFile> file);
    void modelAnchorChanged(bool anchored);
    void fileOpenRequested(QSharedPointer<DFile> file);
    void goToLineRequested(const QString &path, int line, int start, int end);
    void goToIncludeLineRequested(QSharedPointer<DFile> file, const QString &includePath, bool toggleComment = false);
    void activeFileRequested();
    void consolidateModelRequested();
    void processModelRequested();
    void newFileGenerated(QSharedPointer<DFile> file);
    void checkSyntaxRequested();
    void crossReferenceModelRequested();
    void debugModelRequested();

public slots:
    void setAnchor(bool on);
    void setModelFile(QSharedPointer<DFile> file, bool reset);
    void setModelFile(QSharedPointer<DFile> file);
    void selectModelFile(QSharedPointer<DFile> file);
    void setCardMode(bool on);
    void updateUi();
    void updateLabel();
    void finishExport();
    void showCustomContextMenu(const QPoint &position);

    void on_actionAnchorModel_triggered(bool checked);
    void on_actionChangeRoot_triggered(bool checked);
    void on_actionRefreshModel_triggered();
    void on_actionExpandTree_triggered();
    void on_actionCollapseTree_triggered();
    void on_actionOpenFile_triggered();
    void on_actionGotoLine_triggered();
    void on_actionConsolidateModel_triggered();
    void on_treeView_doubleClicked(const QModelIndex &index);
    void on_actionRenameFile_triggered();
    void on_actionProcessModel_triggered();
    void on_actionCardView_triggered(bool checked);
    void on_actionGotoCard_triggered();
    void on_actionExportNow_triggered();
    void on_actionCrossReferenceModel_triggered();
    void on_actionCheckSyntax_triggered();
    void on_actionToggleComment_triggered();
    void on_actionDebugModel_triggered();

private:
    DFileTree *currentTree() const;
    void storeViewState();
    void dropViewState(QObject *file);
    // Counts the rows the tree view shows now (walking indexBelow from the top).
    void countVisibleFiles();
    void scheduleCount();
    void reloadCards();
    void disconnectCardView();
    void openItemFile(const QModelIndex &index);
    void includeLineRequest(bool toggleComment);
    // The INCLUDE statement of the item in its including file's open document gets the new name.
    bool renameInclude(const QSharedPointer<DFile> &including, const QString &includePath, const QString &oldName,
                       const QString &newName);
    void warnCannotFind(const QString &displayText);

    // Export (second source file).
    void buildExportMenus();
    // Replaces the card view by a fresh one without a model, sorted as it was.
    void renewCardView();
    QString exportHeader(int options) const;
    bool cardsAreStale() const;
    void refuseStaleCards();
    void deliverExport(const QString &text);
    void showExportMessage(const QString &text);

    Ui::ModelTree *ui;
    DModelView *modelView;
    QSharedPointer<DFile> modelFile;
    bool anchored = false;
    bool cardMode = false;
    int treeLevel = 0;
    int cardLevel = 0;
    int fileCount = 0;
    bool countScheduled = false;
    QHash<QObject *, ViewState> viewStates;
    // Context of the connections kept from model files to the dock beyond their being shown.
    QObject *viewStateGuard;
    QList<QMetaObject::Connection> treeConnections;
    QList<QMetaObject::Connection> cardConnections;
    ProgressWidget *scanProgress;
    ProgressWidget *readProgress;
    ProgressWidget *exportProgress;
    QLabel *labelNotice;
    QLabel *labelCount;
    QMenu *treeMenu;

    ExportMenu *menuExport = nullptr;
    ExportMenu *menuCards = nullptr;
    QList<QPair<QAction *, int>> optionActions;
    QActionGroup *kindGroup = nullptr;
    QActionGroup *scopeGroup = nullptr;
    QActionGroup *destinationGroup = nullptr;
    QActionGroup *delimiterGroup = nullptr;
    QActionGroup *handlingGroup = nullptr;
    QActionGroup *formGroup = nullptr;
    QActionGroup *widthGroup = nullptr;
    int runningOptions = 0;
    QString runningHeader;
    QFuture<QString> exportFuture;
    QFutureWatcher<void> *exportWatcher = nullptr;
    QSharedPointer<DFile> exportTarget;
};

#endif // MODELTREE_H
