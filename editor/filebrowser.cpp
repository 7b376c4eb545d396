/*
 * Shows a folder as a file tree, keeps a back and forward history of folders, and copies the paths
 * of selected files as plain text or as INCLUDE statements. Moving to a new folder goes through
 * moveTo and stepping through the history through stepHistory; both switch with setCurrentFolder
 * and then refresh the buttons. currentFolder is the shared state: history entries, relative paths
 * and the stored setting all come from it. The on_..._triggered slots are connected by their names
 * in setupUi, so renaming one breaks its connection without a compile error.
 */
#include "editor/filebrowser.h"

#include "core/settings/settingstable.h"
#include "core/text/dutilities.h"
#include "ui_FileBrowser.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QMenu>
#include <QMessageBox>

namespace {

// With the eight characters in front of each piece, a line is at most 72 characters long.
const int includePieceLength = 64;

// Quotes the text and splits it over lines, the quotes counting towards the pieces. A path of 98
// characters becomes 100 with its quotes, split into 64 and 36, so the lines are 72 and 44 long.
QString includeStatement(const QString &text)
{
    const QString quoted = QLatin1Char('\'') + text + QLatin1Char('\'');
    QStringList lines;
    for (int at = 0; at < quoted.size(); at += includePieceLength) {
        const QString piece = quoted.mid(at, includePieceLength);
        lines << (at == 0 ? QStringLiteral("INCLUDE ") : QStringLiteral("        ")) + piece;
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// Turns each path into its final text and joins them with line breaks. Duplicates are compared in
// that final form, and the order of the input is kept.
FileBrowser::CopiedPaths FileBrowser::copyPathText(const QStringList &paths, const QDir &folder, bool absolute,
                                                   bool backslashes, bool include)
{
    QStringList entries;
    CopiedPaths copied;
    for (const QString &path : paths) {
        QString text = absolute ? QFileInfo(path).absoluteFilePath() : folder.relativeFilePath(path);
        if (backslashes)
            text.replace(QLatin1Char('/'), QLatin1Char('\\'));
        // Nastran has no escape for a quote inside a quoted INCLUDE path.
        if (include && text.contains(QLatin1Char('\''))) {
            // Reported in leftOut in the form it would have been written, so the caller can name
            // it to the user.
            if (!copied.leftOut.contains(text))
                copied.leftOut << text;
            continue;
        }
        if (include)
            text = includeStatement(text);
        if (!entries.contains(text))
            entries << text;
    }
    copied.text = entries.join(QLatin1Char('\n'));
    return copied;
}

FileBrowser::FileBrowser(QWidget *parent) : QMainWindow(parent), ui(new Ui::FileBrowser)
{
    Q_INIT_RESOURCE(editor);
    Q_INIT_RESOURCE(filedocks);
    ui->setupUi(this);
    // A QMainWindow is a window of its own by default; this flag lets it sit inside its parent.
    setWindowFlags(Qt::Widget);
    setContextMenuPolicy(Qt::NoContextMenu);

    ui->toolBar->insertWidget(ui->actionBrowse, ui->lineEdit);
    setCentralWidget(ui->treeView);
    ui->treeView->setContextMenuPolicy(Qt::CustomContextMenu);

    model = new QFileSystemModel(this);
    // Files that fail the name filter are hidden, not shown greyed out.
    model->setNameFilterDisables(false);
    ui->treeView->setModel(model);
    ui->treeView->setSortingEnabled(true);
    ui->treeView->sortByColumn(0, Qt::AscendingOrder);
    ui->treeView->setSelectionMode(QAbstractItemView::ExtendedSelection);

    // Two menus, because setting the root makes sense for a folder and copying a path for files;
    // contextMenuRequested picks one.
    folderMenu = new QMenu(this);
    folderMenu->addAction(ui->actionSetRoot);
    fileMenu = new QMenu(this);
    fileMenu->addAction(ui->actionCopyPath);
    fileMenu->addSeparator();
    fileMenu->addAction(ui->actionOptAbsolute);
    fileMenu->addAction(ui->actionOptBackslashes);
    fileMenu->addAction(ui->actionOptInclude);

    connect(ui->treeView, &QAbstractItemView::activated, this, &FileBrowser::itemActivated);
    connect(ui->treeView, &QWidget::customContextMenuRequested, this, &FileBrowser::contextMenuRequested);

    // Names are read whole: the name column fits them each time a folder has been read, the
    // shown one or one expanded in it.
    connect(model, &QFileSystemModel::directoryLoaded, this, [this] { ui->treeView->resizeColumnToContents(0); });

    // No folder stored: the user's home folder, where their files are.
    QString folder = SettingsTable::fileBrowserDirectory();
    if (folder.isEmpty())
        folder = QDir::homePath();
    // Not moveTo, which would put the initial folder of the empty state into the history.
    setCurrentFolder(folder);
    updateNavigation();
}

FileBrowser::~FileBrowser()
{
    // The constructor reads this back, so the next browser opens where this one was left.
    SettingsTable::setFileBrowserDirectory(currentFolder.absolutePath());
    delete ui;
}

// Leaves the history and the buttons alone: the caller updates those, and must save the old folder
// first if it is to be kept.
void FileBrowser::setCurrentFolder(const QString &path)
{
    currentFolder = QDir(path);
    model->setRootPath(path);
    ui->treeView->setRootIndex(model->index(path));
    const QString shown = QDir::toNativeSeparators(path);
    ui->lineEdit->setText(shown);
    ui->lineEdit->setToolTip(shown);
}

void FileBrowser::updateNavigation()
{
    // cdUp changes the directory it is called on, so it is tried on a copy; it fails at the root,
    // which disables the button.
    QDir parent = currentFolder;
    ui->actionUp->setEnabled(parent.cdUp());
    ui->actionBack->setEnabled(!backList.isEmpty());
    ui->actionForward->setEnabled(!forwardList.isEmpty());
}

// The old folder has to be stored before setCurrentFolder replaces it. A new move starts a new
// branch, so the forward list is dropped.
void FileBrowser::moveTo(const QString &path)
{
    backList << currentFolder.absolutePath();
    setCurrentFolder(path);
    forwardList.clear();
    updateNavigation();
}

// Moves one step along the history, in either direction depending on the order of the lists. With
// A and B in from and C shown, B is shown next, from keeps A and to gains C.
void FileBrowser::stepHistory(QStringList &from, QStringList &to)
{
    if (from.isEmpty())
        return;
    to << currentFolder.absolutePath();
    setCurrentFolder(from.takeLast());
    updateNavigation();
}

void FileBrowser::on_actionBack_triggered()
{
    stepHistory(backList, forwardList);
}

void FileBrowser::on_actionForward_triggered()
{
    stepHistory(forwardList, backList);
}

void FileBrowser::on_actionUp_triggered()
{
    QDir parent = currentFolder;
    if (!parent.cdUp())
        return;
    moveTo(parent.absolutePath());
}

void FileBrowser::on_actionBrowse_triggered()
{
    const QString chosen
        = QFileDialog::getExistingDirectory(this, QApplication::applicationName() + QStringLiteral(" - Set Folder"),
                                            currentFolder.absolutePath(), QFileDialog::ShowDirsOnly);
    if (!chosen.isEmpty())
        moveTo(chosen);
}

void FileBrowser::on_actionSetRoot_triggered()
{
    const QModelIndex current = ui->treeView->currentIndex();
    if (!current.isValid() || !model->isDir(current))
        return;
    moveTo(model->filePath(current));
}

// The selection holds an index for each column of a selected row, so the same file comes up
// several times and is kept once. Folders are left out.
QStringList FileBrowser::selectedFiles() const
{
    QStringList paths;
    const QModelIndexList selected = ui->treeView->selectionModel()->selectedIndexes();
    for (const QModelIndex &index : selected) {
        if (model->isDir(index))
            continue;
        const QString path = model->fileInfo(index).absoluteFilePath();
        if (!paths.contains(path))
            paths << path;
    }
    return paths;
}

void FileBrowser::on_actionCopyPath_triggered()
{
    const CopiedPaths copied = copyPathText(selectedFiles(), currentFolder, ui->actionOptAbsolute->isChecked(),
                                            ui->actionOptBackslashes->isChecked(), ui->actionOptInclude->isChecked());
    QApplication::clipboard()->setText(copied.text, QClipboard::Clipboard);
    // The paths that could be written are already on the clipboard at this point; the warning only
    // names the rest.
    if (!copied.leftOut.isEmpty()) {
        QMessageBox::warning(this, QApplication::applicationName() + QStringLiteral(" - Copy path(s)"),
                             tr("These paths contain the character ' and cannot be written as INCLUDE statements:\n%1")
                                 .arg(copied.leftOut.join(QLatin1Char('\n'))));
    }
}

// Changing an option copies again at once. The signal comes after the check mark has changed, so
// the copy uses the new setting.
void FileBrowser::on_actionOptAbsolute_triggered()
{
    on_actionCopyPath_triggered();
}

void FileBrowser::on_actionOptBackslashes_triggered()
{
    on_actionCopyPath_triggered();
}

void FileBrowser::on_actionOptInclude_triggered()
{
    on_actionCopyPath_triggered();
}

void FileBrowser::on_actionToggleFilter_triggered(bool checked)
{
    model->setNameFilters(checked ? DUtilities::fileFilters() : QStringList {QStringLiteral("*")});
}

// Activating one item opens the whole selection; with only folders selected nothing is emitted.
void FileBrowser::itemActivated()
{
    const QStringList paths = selectedFiles();
    if (!paths.isEmpty())
        emit filesActivated(paths);
}

void FileBrowser::contextMenuRequested(const QPoint &pos)
{
    const QModelIndex current = ui->treeView->currentIndex();
    QMenu *menu = current.isValid() && model->isDir(current) ? folderMenu : fileMenu;
    // popup returns at once, which is why the menus are members owned by the browser and not local
    // objects.
    menu->popup(ui->treeView->viewport()->mapToGlobal(pos));
}
