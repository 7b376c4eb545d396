/*
 * Keeps one selected row in step with the document area, in both directions. A row picked by the
 * user leaves as fileActivated, while selectFile brings the area's choice in without sending that
 * signal. The view and the selection model speak in proxy rows and the file model in source rows,
 * so an index is mapped whenever it crosses between them. The event filter records whether a key
 * or a mouse button is down, which decides where the focus goes after an activation.
 */
#include "editor/filelist.h"

#include "core/file/dfile.h"
#include "editor/filelistmodel.h"
#include "ui_FileList.h"

#include <QEvent>
#include <QItemSelectionModel>
#include <QSortFilterProxyModel>
#include <QTimer>

FileList::FileList(QWidget *parent) : QMainWindow(parent), ui(new Ui::FileList)
{
    Q_INIT_RESOURCE(filedocks);
    ui->setupUi(this);
    setCentralWidget(ui->listView);
    setContextMenuPolicy(Qt::NoContextMenu);

    model = new FileListModel(this);
    proxy = new QSortFilterProxyModel(this);
    proxy->setSourceModel(model);
    ui->listView->setModel(proxy);
    // setModel gives the view a new selection model, so it is fetched and connected only after
    // that call.
    selectionModel = ui->listView->selectionModel();
    connect(selectionModel, &QItemSelectionModel::selectionChanged, this, &FileList::itemSelected);

    // Key events reach the view itself but mouse events reach its viewport, so both are watched.
    ui->listView->installEventFilter(this);
    ui->listView->viewport()->installEventFilter(this);
    ui->listView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->listView, &QWidget::customContextMenuRequested, this, &FileList::requestContextMenu);
}

FileList::~FileList()
{
    delete ui;
}

bool FileList::showFullPath() const
{
    return model->fullPath();
}

void FileList::updateModel(QList<QSharedPointer<DFile>> files)
{
    model->setFiles(files);
}

void FileList::selectFile(QSharedPointer<DFile> file)
{
    // selectionChanged is delivered during the call, so the flag has to be set around it. A null
    // or unlisted file gives an invalid index, which clears the selection.
    followingArea = true;
    select(model->indexOf(file));
    followingArea = false;
}

void FileList::refresh()
{
    emit proxy->layoutAboutToBeChanged();
    emit proxy->layoutChanged();
}

void FileList::setShowFullPath(bool on)
{
    if (on == model->fullPath())
        return;
    model->setFullPath(on);
    emit showFullPathChanged(on);
}

void FileList::on_actionToggleFullPath_triggered(bool checked)
{
    setShowFullPath(checked);
}

void FileList::on_actionSortAscending_triggered(bool checked)
{
    if (checked)
        ui->actionSortDescending->setChecked(false); // setChecked does not trigger
    sort(checked, Qt::AscendingOrder);
}

void FileList::on_actionSortDescending_triggered(bool checked)
{
    if (checked)
        ui->actionSortAscending->setChecked(false);
    sort(checked, Qt::DescendingOrder);
}

// The selection is noted as a source index because sorting moves proxy rows only: a file in source
// row 2 may go from proxy row 2 to 0, yet stays source row 2.
void FileList::sort(bool checked, Qt::SortOrder order)
{
    const QModelIndexList selected = selectionModel->selectedIndexes();
    const QModelIndex noted = selected.isEmpty() ? QModelIndex() : proxy->mapToSource(selected.first());
    // Column -1 gives back the model's own order, the order of the document area.
    proxy->sort(checked ? 0 : -1, order);
    select(noted);
}

void FileList::select(const QModelIndex &sourceIndex)
{
    const QModelIndex index = proxy->mapFromSource(sourceIndex);
    if (index.isValid())
        selectionModel->select(index, QItemSelectionModel::ClearAndSelect);
    else
        selectionModel->clearSelection();
}

void FileList::itemSelected()
{
    const QModelIndexList selected = selectionModel->selectedIndexes();
    if (selected.isEmpty() || followingArea)
        return;
    const QSharedPointer<DFile> file = model->fileAt(proxy->mapToSource(selected.first()));
    if (!file)
        return;
    emit fileActivated(file);
    // Moved with the keys: the area took the focus; give it back so that browsing goes on.
    if (keyDown && !mouseDown)
        QTimer::singleShot(0, ui->listView, [this] { ui->listView->setFocus(Qt::OtherFocusReason); });
}

// Runs before the view handles the event, so the flags are already set when a key or click changes
// the selection. The event is passed on, not consumed.
bool FileList::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease)
        mouseDown = type == QEvent::MouseButtonPress;
    else if (type == QEvent::KeyPress || type == QEvent::KeyRelease)
        keyDown = type == QEvent::KeyPress;
    return QMainWindow::eventFilter(watched, event);
}

void FileList::requestContextMenu(const QPoint &pos)
{
    if (!ui->listView->indexAt(pos).isValid())
        return;
    // The position is relative to the viewport, not to the view with its frame.
    emit fileContextMenuRequested(ui->listView->viewport()->mapToGlobal(pos));
}
