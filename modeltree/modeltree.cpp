// ModelTree: the INCLUDE tree and card table of the current model file, its view states, anchor and
// the commands on its files. The exports are in modeltreeexport.cpp.

#include "modeltree/modeltree.h"

#include "core/card/dfilecard.h"
#include "core/file/dfile.h"
#include "core/file/dfiletree.h"
#include "core/run/freedmemory.h"
#include "core/run/workpool.h"
#include "core/text/ddocument.h"
#include "editor/progresswidget.h"
#include "modeltree/dmodel.h"
#include "modeltree/dmodelview.h"
#include "modeltree/dproxymodel.h"
#include "modeltree/elidedlabel.h"
#include "ui_ModelTree.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStatusBar>
#include <QTextCursor>
#include <QTimer>
#include <QToolBar>

#include <cmath>
#include <functional>

namespace {

QString appName()
{
    return QCoreApplication::applicationName();
}

// The file tree's indexes carry their DFileTreeItem as internal pointer, so pass only indexes of a
// DFileTree here; an index of the card table or its proxy would be cast to the wrong type. An
// invalid index gives null, which callers test.
const DFileTreeItem *treeItem(const QModelIndex &index)
{
    return index.isValid() ? static_cast<const DFileTreeItem *>(index.internalPointer()) : nullptr;
}

} // namespace

// Builds the fixed parts once: the three pages, the status bar strips and the menus. The models
// come and go later in setModelFile and setCardMode, so the views have none when updateUi first
// runs.
ModelTree::ModelTree(QWidget *parent) : QMainWindow(parent), ui(new Ui::ModelTree)
{
    Q_INIT_RESOURCE(modeltree);
    // setupUi also connects slots by their names, on_<object>_<signal>: on_treeView_doubleClicked
    // has no connect of its own, and renaming such a slot or its object loses the connection
    // without a compile error.
    ui->setupUi(this);
    // A QMainWindow is a window of its own by default; as a plain widget it can be embedded in its
    // parent.
    setWindowFlags(Qt::Widget);
    setContextMenuPolicy(Qt::NoContextMenu);
    // The receiver for the destroyed signals of files with a stored view state. setModelFile
    // disconnects everything between a file and this object when the file is left; connections
    // made to the guard outlive that, so the state is still dropped when the file dies.
    viewStateGuard = new QObject(this);

    QTreeView *tree = ui->treeView;
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setUniformRowHeights(true);
    tree->setExpandsOnDoubleClick(true);
    tree->setTextElideMode(Qt::ElideMiddle);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tree, &QWidget::customContextMenuRequested, this, &ModelTree::showCustomContextMenu);
    connect(tree, &QTreeView::expanded, this, &ModelTree::countVisibleFiles);
    connect(tree, &QTreeView::collapsed, this, &ModelTree::countVisibleFiles);

    modelView = new DModelView(this);
    modelView->setSortable(true);
    modelView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    modelView->setContextMenuPolicy(Qt::ActionsContextMenu);
    modelView->addAction(ui->actionGotoCard);
    // The card view is made in code, after setupUi has connected the named slots, so its signal is
    // connected by hand; renewCardView has to repeat this for each new view.
    connect(modelView, &QAbstractItemView::doubleClicked, this, &ModelTree::on_actionGotoCard_triggered);

    // The order gives the page numbers used by setCurrentIndex elsewhere: 0 the file tree, 1 the
    // cards, 2 the label for a file that is no model. renewCardView keeps these numbers when it
    // swaps the card page.
    ui->stackedWidget->addWidget(ui->treeView);
    ui->stackedWidget->addWidget(modelView);
    ui->stackedWidget->addWidget(ui->labelDisabled);
    setCentralWidget(ui->stackedWidget);

    const int lineHeight = ui->statusBar->fontMetrics().height();
    // Each strip starts hidden and is no taller than a line of the status bar's font, so showing
    // one does not make the bar grow.
    const auto addProgress = [this, lineHeight](const QString &format) {
        auto *progress = new ProgressWidget;
        progress->setFormat(format);
        progress->setMaximumHeight(lineHeight);
        ui->statusBar->addWidget(progress, 1);
        progress->hide();
        return progress;
    };
    scanProgress = addProgress(QStringLiteral("scanning files... [%v of %m]"));
    readProgress = addProgress(QStringLiteral("reading files... [%v of %m]"));
    exportProgress = addProgress(QStringLiteral("exporting data..."));
    labelNotice = new ElidedLabel(tr("Model file changed detected (click refresh)."));
    labelNotice->setForegroundRole(QPalette::Link);
    ui->statusBar->addWidget(labelNotice, 1);
    labelNotice->hide();
    labelCount = new QLabel;
    ui->statusBar->addPermanentWidget(labelCount);
    // A label's text would be its narrowest width, and the dock's: the notice and a count of a
    // million cards widened the dock the user had narrowed. They take the room the dock leaves.
    for (QLabel *label : {labelNotice, labelCount})
        label->setMinimumWidth(1);

    treeMenu = new QMenu(this);
    treeMenu->addActions({ui->actionOpenFile, ui->actionGotoLine, ui->actionToggleComment, ui->actionRenameFile});

    buildExportMenus();
    updateUi();
}

ModelTree::~ModelTree()
{
    // The watcher is disconnected first, so that the end of a cancelled export cannot call into
    // this object while it is being destroyed; the export is finished before ui, which its
    // handlers may use, is deleted.
    if (exportWatcher) {
        exportWatcher->disconnect(this);
        exportFuture.cancel();
        WorkPool::global().finish(exportFuture);
    }
    delete ui;
}

QTreeView *ModelTree::treeView() const
{
    return ui->treeView;
}

// Null without a file and for a file of another type, so each command that needs the tree begins
// by testing this.
DFileTree *ModelTree::currentTree() const
{
    return modelFile && modelFile->type == DFile::NastranModel ? modelFile->fileTree() : nullptr;
}

// ---- anchor, model file and mode

void ModelTree::setAnchor(bool on)
{
    if (anchored == on)
        return;
    anchored = on;
    // setChecked does not emit triggered, so the action's slot is not entered again from here.
    ui->actionAnchorModel->setChecked(on);
    emit modelAnchorChanged(on);
    // While anchored, selectModelFile ignores the files it is given. On release the active one is
    // asked for, so that the dock catches up.
    if (!on)
        emit activeFileRequested();
}

void ModelTree::setModelFile(QSharedPointer<DFile> file)
{
    setModelFile(file, false);
}

// Changes the file shown, or with reset rebuilds the views for the same file after its type
// changed. The order matters: the old file's mode, connections and view state are dealt with while
// modelFile still names it, then the new tree is attached, and only then is modelFile replaced,
// the actions updated and the change announced.
void ModelTree::setModelFile(QSharedPointer<DFile> file, bool reset)
{
    if (!reset && file == modelFile)
        return;
    // Leaving card mode comes before modelFile changes, because it finds the running load to
    // cancel through currentTree().
    setCardMode(false);

    bool releaseAnchor = false;
    // The card view of the file left gives back the room its rows took.
    if (modelView->model())
        renewCardView();
    if (modelFile) {
        // The view's model tells whether the file was shown as a tree. Its type cannot: on a reset
        // it may have changed already, and currentTree() would then give null.
        const bool shownAsTree = ui->treeView->model();
        // Without this, each return to a file would add another isNastranChanged connection, and a
        // file no longer shown could still reset the dock.
        disconnect(modelFile.data(), nullptr, this, nullptr);
        if (shownAsTree)
            storeViewState();
        fileCount = 0;
        for (const QMetaObject::Connection &connection : qAsConst(treeConnections))
            disconnect(connection);
        // The connections to the tree model are kept in a list because their sender is the tree,
        // not the file, so the disconnect above does not reach them.
        treeConnections.clear();
        // Released once the new file is shown: the answer to the release may show another file.
        releaseAnchor = reset && shownAsTree;
    }

    if (!file || file->type != DFile::NastranModel) {
        ui->treeView->setModel(nullptr);
        modelView->setModel(nullptr);
        treeLevel = 0;
        cardLevel = 0;
        fileCount = 0;
        scanProgress->setWatcher(nullptr);
        readProgress->setWatcher(nullptr);
    }

    if (file) {
        DFile *raw = file.data();
        // The lambda holds a raw pointer: a shared one, kept in the file's own connection, would
        // keep the file alive for good. It is only compared with modelFile, never followed.
        connect(raw, &DFile::isNastranChanged, this, [this, raw] {
            // The reset flag is needed since the file is the same one, for which the call would
            // otherwise return at once.
            if (modelFile.data() == raw)
                setModelFile(modelFile, true);
        });
        if (file->type == DFile::NastranModel) {
            DFileTree *tree = file->fileTree();
            QItemSelectionModel *created = nullptr;
            ui->treeView->setModel(tree);
            // setModel gives the view a fresh selection model. If one is stored for this file, it
            // takes the place of the fresh one, which is then deleted; if the view already uses
            // the stored one, nothing is swapped or deleted.
            created = ui->treeView->selectionModel();
            treeConnections << connect(tree, &QAbstractItemModel::modelReset, this, &ModelTree::updateLabel)
                            << connect(tree, &QAbstractItemModel::modelReset, this, &ModelTree::countVisibleFiles)
                            << connect(tree, &QAbstractItemModel::rowsInserted, this, &ModelTree::scheduleCount)
                            << connect(tree, &QAbstractItemModel::rowsRemoved, this, &ModelTree::scheduleCount);
            if (viewStates.contains(raw)) {
                const ViewState state = viewStates.value(raw);
                if (state.selectionModel && state.selectionModel != created) {
                    ui->treeView->setSelectionModel(state.selectionModel);
                    created->deleteLater();
                }
                int deepest = 0;
                for (const QPersistentModelIndex &index : state.expandedIndexes) {
                    // Persistent indexes follow rows as they move and turn invalid when their rows
                    // are removed, so a file dropped from the tree since the state was stored is
                    // skipped.
                    if (!index.isValid())
                        continue;
                    ui->treeView->expand(index);
                    deepest = qMax(deepest, tree->depth(index) + 1);
                }
                // Keeps the Expand command ahead of what is already open. If the deepest expanded
                // item has depth 2, treeLevel becomes at least 3, and the next click expands to
                // depth 4 or more.
                treeLevel = qMax(treeLevel, deepest);
                // Painting at once makes the view lay out the rows just expanded and update the
                // scroll bar's range. Otherwise the stored value could be cut to the range of the
                // collapsed tree.
                ui->treeView->viewport()->repaint();
                ui->treeView->verticalScrollBar()->setValue(state.scrollValue);
            }
            countVisibleFiles();
            scanProgress->setWatcher(tree->checkWatcher);
            readProgress->setWatcher(tree->cardModel->loadWatcher());
        }
    }

    // Taken before the assignment, which may drop the last reference: if the weak pointer is null
    // afterwards, the file is gone. If someone else still holds it, no memory is given back.
    const QWeakPointer<DFile> left = modelFile;
    const bool leaving = modelFile && modelFile != file;
    modelFile = file;
    // The file left went with the dock's hold: its document and tables are freed by now.
    if (leaving && left.isNull())
        FreedMemory::giveBack();
    updateUi();
    emit modelFileChanged(file);
    if (releaseAnchor)
        setAnchor(false);
}

// The way in for files that follow the user's focus: an anchored dock keeps its model and ignores
// them.
void ModelTree::selectModelFile(QSharedPointer<DFile> file)
{
    if (!anchored)
        setModelFile(file, false);
}

// Remembers selection, expanded items and scroll position for the file about to be left. It takes
// the tree from the view, not from currentTree(), as the file may no longer count as a model by
// now. It must run before the view gets another model, since that discards the expanded state.
void ModelTree::storeViewState()
{
    auto *tree = qobject_cast<DFileTree *>(ui->treeView->model());
    if (!tree || !modelFile)
        return;
    ViewState state;
    state.selectionModel = ui->treeView->selectionModel();
    // Every loaded item, also below a collapsed parent; nothing is fetched.
    QModelIndexList pending {QModelIndex()};
    // A walk with a list instead of recursion. The order of the visits does not matter, because
    // the indexes are only collected.
    while (!pending.isEmpty()) {
        const QModelIndex parent = pending.takeLast();
        const int rows = tree->rowCount(parent);
        for (int row = 0; row < rows; ++row) {
            const QModelIndex child = tree->index(row, 0, parent);
            if (ui->treeView->isExpanded(child))
                state.expandedIndexes.append(QPersistentModelIndex(child));
            pending.append(child);
        }
    }
    state.scrollValue = ui->treeView->verticalScrollBar()->value();

    QObject *key = modelFile.data();
    const auto old = viewStates.constFind(key);
    if (old != viewStates.constEnd()) {
        // A state stored earlier may hold another selection model, which nothing would refer to
        // once the entry is replaced; when it is the same one, it must stay.
        if (old->selectionModel && old->selectionModel != state.selectionModel)
            old->selectionModel->deleteLater();
    } else {
        // Connected only with a file's first state, so each file has one such connection. When
        // destroyed is emitted the DFile part is already gone, hence the pointer serves only as
        // the key of the map.
        connect(key, &QObject::destroyed, viewStateGuard, [this](QObject *gone) { dropViewState(gone); });
    }
    // The view must not delete the stored selection model when it gets another model.
    viewStates.insert(key, state);
}

// Forgets a destroyed file's state. A selection model that the tree view is still using is left
// alone; deleting it would take it from under the view.
void ModelTree::dropViewState(QObject *file)
{
    const ViewState state = viewStates.take(file);
    if (state.selectionModel && state.selectionModel != ui->treeView->selectionModel())
        state.selectionModel->deleteLater();
}

// Replaces the card view by a new one made from it, and lets the old one go with the memory its
// rows took. Pointers to the old view must not be kept across this call.
void ModelTree::renewCardView()
{
    DModelView *old = modelView;
    modelView = new DModelView(*old, this);
    modelView->setEnabled(old->isEnabled());
    connect(modelView, &QAbstractItemView::doubleClicked, this, &ModelTree::on_actionGotoCard_triggered);
    // Asked before the new page goes in, as the old view leaves the stack further down.
    const bool current = ui->stackedWidget->currentWidget() == old;
    // The new view goes in at the old one's place, page 1, pushing the old view to 2 and the label
    // to 3; removing the old view brings the label back to 2. The page numbers thus stay as the
    // constructor set them.
    ui->stackedWidget->insertWidget(ui->stackedWidget->indexOf(old), modelView);
    if (current)
        ui->stackedWidget->setCurrentWidget(modelView);
    ui->stackedWidget->removeWidget(old);
    // removeWidget does not delete the widget. The old view lets go of its model at once, while
    // the deletion itself waits for the event loop.
    old->setModel(nullptr);
    old->deleteLater();
}

// Switches between the file tree and the cards. Turning cards on anchors the model, loads the
// table if needed and connects the label and the notice; turning them off cancels an unfinished
// load and undoes the connections. Asking for the mode already set does nothing, so connections
// are not doubled.
void ModelTree::setCardMode(bool on)
{
    if (cardMode == on)
        return;
    cardMode = on;
    ui->actionCardView->setChecked(on);
    DFileTree *tree = currentTree();
    if (on) {
        // The cards belong to one model, so the dock stops following the active file while they
        // are shown. Turning the cards off does not release the anchor.
        if (!anchored)
            setAnchor(true);
        ui->stackedWidget->setCurrentIndex(1);
        if (tree) {
            // A loaded table whose files have not changed is shown again as it is; only a missing
            // or dirty one costs a load.
            if (!tree->cardModel->isLoaded() || tree->cardModel->isDirty()) {
                labelNotice->hide();
                tree->refreshCards();
            }
            modelView->setModel(tree->proxyModel);
            cardConnections
                << connect(tree->proxyModel, &QAbstractItemModel::modelReset, this, &ModelTree::updateLabel)
                << connect(tree->proxyModel, &QAbstractItemModel::layoutChanged, this, &ModelTree::updateLabel)
                << connect(tree->proxyModel, &QAbstractItemModel::rowsInserted, this, &ModelTree::updateLabel)
                << connect(tree->proxyModel, &QAbstractItemModel::rowsRemoved, this, &ModelTree::updateLabel)
                << connect(tree->cardModel, &DModel::modelDirtied, labelNotice, &QWidget::show)
                // The notice goes with its cause: the files give the texts of the table again.
                << connect(tree->cardModel, &DModel::modelCleaned, labelNotice, &QWidget::hide)
                << connect(
                       tree->cardModel, &DModel::loadStopped, this,
                       [this](const QString &reason) {
                           QMessageBox::warning(this, appName() + tr(" - Card View"), reason);
                       },
                       // After the load's other listeners, the progress strip among them.
                       Qt::QueuedConnection);
        }
    } else {
        labelNotice->hide();
        if (tree && !tree->cardModel->loadWatcher()->isFinished())
            tree->cardModel->loadWatcher()->cancel();
        ui->stackedWidget->setCurrentIndex(0);
        // Only the connections go; the view keeps the proxy model. Without this, each switch back
        // to cards would connect the same signals once more.
        disconnectCardView();
    }
    cardLevel = 0;
    updateLabel();
}

void ModelTree::disconnectCardView()
{
    for (const QMetaObject::Connection &connection : qAsConst(cardConnections))
        disconnect(connection);
    cardConnections.clear();
}

// Brings pages and actions in line with the file, the mode and a running export. All actions are
// first enabled or disabled for the file's type, then an export takes some of them back, so the
// export part has to stay last.
void ModelTree::updateUi()
{
    const bool model = modelFile && modelFile->type == DFile::NastranModel;
    if (!modelFile) {
        ui->stackedWidget->setCurrentIndex(0);
    } else if (model) {
        ui->actionChangeRoot->setChecked(!modelFile->fileTree()->rootPath.isEmpty());
        ui->stackedWidget->setCurrentIndex(cardMode ? 1 : 0);
    } else {
        ui->stackedWidget->setCurrentIndex(2);
    }
    const QList<QAction *> actions {ui->actionAnchorModel,  ui->actionChangeRoot,   ui->actionCardView,
                                    ui->actionExpandTree,   ui->actionCollapseTree, ui->actionRefreshModel,
                                    ui->actionOpenFile,     ui->actionGotoLine,     ui->actionConsolidateModel,
                                    ui->actionProcessModel, ui->actionCheckSyntax,  ui->actionCrossReferenceModel,
                                    ui->actionDebugModel,   ui->actionExport};
    for (QAction *action : actions)
        action->setEnabled(model);

    const bool exporting = isExporting();
    bool viewEnabled = true;
    if (exporting) {
        ui->actionAnchorModel->setEnabled(false);
        ui->actionChangeRoot->setEnabled(false);
        ui->actionRefreshModel->setEnabled(false);
        // An export of the current view depends on what is shown, so the mode and the expanded
        // state are frozen as well, and the card view is disabled. Other exports leave both
        // usable.
        if (runningOptions & ExportCurrentView) {
            ui->actionCardView->setEnabled(false);
            ui->actionExpandTree->setEnabled(false);
            ui->actionCollapseTree->setEnabled(false);
            viewEnabled = false;
        }
    }
    modelView->setEnabled(viewEnabled);
    updateLabel();
}

void ModelTree::updateLabel()
{
    if (!currentTree())
        labelCount->clear();
    else if (cardMode)
        labelCount->setText(tr("%L1 cards").arg(modelView->model() ? modelView->model()->rowCount() : 0));
    else
        labelCount->setText(tr("%L1 files").arg(fileCount));
}

// Counts the rows reachable through expanded parents, whether or not they are scrolled into view.
// An expanded top file with three includes, one of them expanded with two of its own, gives 1 + 3
// + 2 = 6; with the top collapsed it gives 1.
void ModelTree::countVisibleFiles()
{
    // Any direct count also settles a scheduled one, whose timer then finds the flag cleared and
    // does nothing.
    countScheduled = false;
    // From the model and the expanded state, not the view's rows: this also runs from the view's
    // expanded signal in the middle of its layout (expandAll), where walking its rows need not end.
    int count = 0;
    const QTreeView *view = ui->treeView;
    const QAbstractItemModel *tree = view->model();
    const std::function<void(const QModelIndex &)> countRows = [&](const QModelIndex &parent) {
        const int rows = tree->rowCount(parent);
        for (int row = 0; row < rows; ++row) {
            const QModelIndex index = tree->index(row, 0, parent);
            ++count;
            if (view->isExpanded(index))
                countRows(index);
        }
    };
    if (tree)
        countRows(QModelIndex());
    fileCount = count;
    updateLabel();
}

// Gathers bursts of row changes into one count: if a hundred rowsInserted signals arrive before
// the event loop runs again, the first starts the timer and the rest return.
void ModelTree::scheduleCount()
{
    if (countScheduled)
        return;
    countScheduled = true;
    // After the view has taken the change in.
    QTimer::singleShot(0, this, [this] {
        if (countScheduled)
            countVisibleFiles();
    });
}

// ---- tool bar

void ModelTree::on_actionAnchorModel_triggered(bool checked)
{
    setAnchor(checked);
}

void ModelTree::on_actionCardView_triggered(bool checked)
{
    setCardMode(checked);
}

// Loads the table again whatever its state, unlike setCardMode, which reuses a clean one. The
// notice is hidden first, because it asks for just this refresh.
void ModelTree::reloadCards()
{
    if (DFileTree *tree = currentTree()) {
        labelNotice->hide();
        tree->refreshCards();
    }
}

void ModelTree::on_actionChangeRoot_triggered(bool checked)
{
    DFileTree *tree = currentTree();
    if (!tree)
        return;
    if (checked) {
        const QFileInfo info(modelFile->path());
        const QString start = !modelFile->isNew && info.exists() ? info.absolutePath() : info.path();
        const QString folder = QFileDialog::getExistingDirectory(
            this, appName() + QStringLiteral(" - Choose Root Folder"), start, QFileDialog::ShowDirsOnly);
        if (folder.isEmpty()) {
            // The click has already checked the action, so a cancelled dialog has to undo that.
            // setChecked emits no triggered and does not come back here.
            ui->actionChangeRoot->setChecked(false);
            return;
        }
        tree->setRootPath(folder);
    } else {
        // An empty root path stands for no chosen root; updateUi shows the action unchecked for
        // it.
        tree->setRootPath(QString());
    }
    // The cards shown were read with the former root, so they are loaded again; in tree mode no
    // card load is started.
    if (cardMode)
        reloadCards();
}

void ModelTree::on_actionRefreshModel_triggered()
{
    DFileTree *tree = currentTree();
    if (!tree)
        return;
    if (cardMode) {
        reloadCards();
    } else {
        tree->reset();
        countVisibleFiles();
    }
    updateLabel();
}

// Opens one more level with each click, in the tree or the cards, each with its own counter. The
// tree's is raised before use, so the first click after a collapse expands to depth 1; the cards'
// is raised afterwards, so their first click expands depth 0 only.
void ModelTree::on_actionExpandTree_triggered()
{
    if (!cardMode) {
        ++treeLevel;
        ui->treeView->expandToDepth(treeLevel);
        countVisibleFiles();
        return;
    }
    const int cards = modelView->model() ? modelView->model()->rowCount() : 0;
    // The number of cards allowed without a question falls tenfold with each level already open:
    // the whole expandLimit at cardLevel 0, a tenth at 1, a hundredth at 2.
    const double limit = expandLimit / std::pow(10.0, cardLevel);
    if (cards > limit) {
        const QMessageBox::StandardButton answer = QMessageBox::warning(
            this, appName(),
            tr("This is not recommended for large models and can freeze the application!\nTry adding filters or "
               "instead export the entire tree model.\n\nDo you want to continue?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        // Returns before the level is raised, so after a refusal the next click asks about the
        // same level again.
        if (answer != QMessageBox::Yes)
            return;
    }
    modelView->expandToDepth(cardLevel);
    ++cardLevel;
}

void ModelTree::on_actionCollapseTree_triggered()
{
    if (cardMode) {
        modelView->collapseAll();
        cardLevel = 0;
    } else {
        ui->treeView->collapseAll();
        treeLevel = 0;
        countVisibleFiles();
    }
}

// This and the four commands after it do no work in the dock; they only pass the request on as a
// signal.
void ModelTree::on_actionConsolidateModel_triggered()
{
    emit consolidateModelRequested();
}

void ModelTree::on_actionProcessModel_triggered()
{
    emit processModelRequested();
}

void ModelTree::on_actionCheckSyntax_triggered()
{
    emit checkSyntaxRequested();
}

void ModelTree::on_actionCrossReferenceModel_triggered()
{
    emit crossReferenceModelRequested();
}

void ModelTree::on_actionDebugModel_triggered()
{
    emit debugModelRequested();
}

// ---- the tree's commands

void ModelTree::warnCannotFind(const QString &displayText)
{
    QMessageBox::warning(this, appName(), QStringLiteral("Cannot find file:\n%1").arg(displayText));
}

// Opens the file of a row. A file reached through an INCLUDE is marked as a Nastran model before
// the signal goes out, so that listeners find the type already set. An invalid index does nothing;
// a missing file gives a warning.
void ModelTree::openItemFile(const QModelIndex &index)
{
    DFileTree *tree = currentTree();
    const DFileTreeItem *item = treeItem(index);
    if (!tree || !item)
        return;
    const QSharedPointer<DFile> file = tree->fileAt(index);
    if (file && item->fileExists()) {
        if (file->type != DFile::NastranModel)
            file->setIsNastranModel(true);
        emit fileOpenRequested(file);
    } else {
        warnCannotFind(index.data().toString());
    }
}

void ModelTree::on_actionOpenFile_triggered()
{
    openItemFile(ui->treeView->currentIndex());
}

void ModelTree::on_treeView_doubleClicked(const QModelIndex &index)
{
    if (index.isValid())
        openItemFile(index);
}

// The INCLUDE statement of a row stands in the file of its parent row, so that file is the one
// opened, with the row's includePath to find the statement by. The top row has no statement, and
// the request is ignored for it.
void ModelTree::includeLineRequest(bool toggleComment)
{
    DFileTree *tree = currentTree();
    const QModelIndex index = ui->treeView->currentIndex();
    const DFileTreeItem *item = treeItem(index);
    if (!tree || !item || !index.parent().isValid())
        return;
    const QModelIndex parent = index.parent();
    const QSharedPointer<DFile> including = tree->fileAt(parent);
    if (!including || !treeItem(parent)->fileExists()) {
        warnCannotFind(parent.data().toString());
        return;
    }
    if (including->type != DFile::NastranModel)
        including->setIsNastranModel(true);
    emit goToIncludeLineRequested(including, item->includePath, toggleComment);
}

void ModelTree::on_actionGotoLine_triggered()
{
    includeLineRequest(false);
}

void ModelTree::on_actionToggleComment_triggered()
{
    includeLineRequest(true);
}

// Sets the menu up for one row: the two statement commands need a parent row, and the toggle is
// worded by whether the statement is commented out at present.
void ModelTree::prepareContextMenu(const QModelIndex &index)
{
    const DFileTreeItem *item = treeItem(index);
    const bool statement = item && index.parent().isValid();
    ui->actionGotoLine->setEnabled(statement);
    ui->actionToggleComment->setEnabled(statement);
    ui->actionToggleComment->setText(statement && !item->enabled ? tr("Uncomment INCLUDE") : tr("Comment INCLUDE"));
}

void ModelTree::showCustomContextMenu(const QPoint &position)
{
    const QModelIndex index = ui->treeView->indexAt(position);
    if (!index.isValid())
        return;
    prepareContextMenu(index);
    // The position of a scroll area's context menu signal is in the coordinates of the viewport,
    // not of the view, so the viewport does the mapping.
    treeMenu->exec(ui->treeView->viewport()->mapToGlobal(position));
}

// Renames the file on disk first, then its name in the INCLUDE statement of the parent row's file.
// The second step can fail on its own; the file then keeps its new name and the user is told that
// the statement is unchanged.
void ModelTree::on_actionRenameFile_triggered()
{
    DFileTree *tree = currentTree();
    const QModelIndex index = ui->treeView->currentIndex();
    DFileTreeItem *item = tree ? tree->itemFromIndex(index) : nullptr;
    if (!item || !index.isValid())
        return;
    const QSharedPointer<DFile> file = tree->fileAt(index);
    if (!file || !item->fileExists()) {
        QMessageBox::information(this, appName(), tr("File does not exist:\n%1").arg(index.data().toString()));
        return;
    }
    const QString oldName = QFileInfo(file->path()).fileName();
    bool ok = false;
    const QString newName
        = QInputDialog::getText(this, appName(), tr("Enter a new file name:"), QLineEdit::Normal, oldName, &ok);
    if (!ok || newName.isEmpty())
        return;
    // Renaming stays within the folder: a name with a folder part would move the file.
    if (newName.contains(QLatin1Char('/')) || newName.contains(QLatin1Char('\\')) || newName == QLatin1String(".")
        || newName == QLatin1String("..")) {
        QMessageBox::warning(
            this, appName(),
            QStringLiteral("Error renaming file:\n%1").arg(tr("The new name must be a file name without a folder.")));
        return;
    }
    // Copied before the rename, since the statement in the including file still has the old path
    // and is looked up by it.
    const QString includePath = item->includePath;
    if (!item->renameFile(newName)) {
        QMessageBox::warning(this, appName(), QStringLiteral("Error renaming file:\n%1").arg(file->errorString));
        return;
    }
    // Emitted on the tree's behalf so that views redraw the row with its new name.
    emit tree->dataChanged(index, index);
    const QModelIndex parent = index.parent();
    if (!parent.isValid())
        return;
    const QSharedPointer<DFile> including = tree->fileAt(parent);
    if (!including || !treeItem(parent)->fileExists()) {
        warnCannotFind(parent.data().toString());
        return;
    }
    if (!renameInclude(including, includePath, oldName, newName))
        QMessageBox::warning(this, appName(),
                             tr("The file was renamed, but its INCLUDE statement in '%1' was not changed.")
                                 .arg(including->displayPath()));
}

// Puts the new name into the first INCLUDE statement that matches includePath, and returns whether
// it did. It edits only a loaded, writable document and does not save it.
bool ModelTree::renameInclude(const QSharedPointer<DFile> &including, const QString &includePath,
                              const QString &oldName, const QString &newName)
{
    DDocument *document = including->documentLoaded ? including->loadedDocument : nullptr;
    if (!document || document->readOnly)
        return false;
    // Matches a statement at the start of a line, in either case, also one commented out by a
    // leading $. The quoted path may run over line breaks, as the class excludes only the quote.
    static const QRegularExpression statement(QStringLiteral("^(\\$?)INCLUDE[ ]{1,8}'([^']+)'"),
                                              QRegularExpression::CaseInsensitiveOption
                                                  | QRegularExpression::MultilineOption);
    const QString text = document->toPlainText();
    QRegularExpressionMatchIterator matches = statement.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        // Both sides are compared in joined form, so a path broken over several lines still
        // matches.
        if (DFileTree::joinIncludePath(match.captured(2)) != includePath)
            continue;
        // Only the last component of the path names the file; its folder stays as written.
        const QString path = match.captured(2);
        // lastIndexOf gives -1 where there is no separator, so a bare name starts at 0. For
        // sub/part.bdf the separator is at 3, and start 4 and end 12 enclose part.bdf.
        const int separator = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
        int start = separator + 1;
        int end = path.size();
        // Leave the line breaks and blanks around the name as they are.
        while (start < end && (path.at(start).isSpace() || path.at(start) == QLatin1Char('$')))
            ++start;
        while (end > start && path.at(end - 1).isSpace())
            --end;
        const QString name = path.mid(start, end - start);
        // If the last component is not the old name, ignoring case, nothing is replaced, and false
        // makes the caller warn.
        if (DFileTree::joinIncludePath(name).compare(oldName, Qt::CaseInsensitive) != 0)
            return false;
        QTextCursor cursor(document);
        // Offsets in the plain text serve as cursor positions, because a paragraph break counts as
        // one character in both. Inserting over the selection replaces just the name and can be
        // undone in the editor.
        cursor.setPosition(match.capturedStart(2) + start);
        cursor.setPosition(match.capturedStart(2) + end, QTextCursor::KeepAnchor);
        cursor.insertText(newName);
        return true;
    }
    return false;
}

void ModelTree::on_actionGotoCard_triggered()
{
    DFileTree *tree = currentTree();
    // mapToSource needs an index of this very proxy, so the view must be showing it; before the
    // first switch to cards it has no model.
    if (!tree || modelView->model() != tree->proxyModel)
        return;
    const QModelIndex index = tree->proxyModel->mapToSource(modelView->currentIndex());
    const DModelItem *item = index.isValid() ? DModel::itemFromIndex(index) : nullptr;
    // Rows without a card of their own, and cards without a file, have no place in a text to go
    // to.
    if (!item || !item->card || !item->card->file)
        return;
    DFile *file = item->card->file;
    if (file->type != DFile::NastranModel)
        file->setIsNastranModel(true);
    // The end passed is the card's last character, not the one after it: position 100 and length
    // 80 give 100 to 179.
    emit goToLineRequested(file->path(), 0, item->card->position, item->card->position + item->card->length - 1);
}
