/*
 * Shows the outline of the active file, searched with a profile of patterns, labels and colours
 * read from a CSV file. A change of file or of dock visibility goes through activeFileChanged,
 * which puts the file's outline in the tree and either takes back the profile kept in that outline
 * or picks one by file name. The profile in use stands in this object's members and is copied into
 * the outline before its refresh. The signals of the outline's watcher lock the tool bar while a
 * search runs.
 */
#include "modeltree/contentsviewer.h"

#include "core/file/dfile.h"
#include "core/text/dutilities.h"
#include "editor/progresswidget.h"
#include "modeltree/contentsitem.h"
#include "modeltree/dcontents.h"
#include "ui_ContentsViewer.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMessageBox>
#include <QPersistentModelIndex>
#include <QStatusBar>
#include <QTextStream>
#include <QToolBar>

ContentsViewer::ContentsViewer(QAbstractItemModel *profiles, QWidget *parent)
    : QMainWindow(parent), ui(new Ui::ContentsViewer), profiles(profiles)
{
    Q_INIT_RESOURCE(modeltree);
    ui->setupUi(this);
    // QMainWindow makes itself a window of its own even with a parent; this flag turns it back
    // into an embedded child.
    setWindowFlags(Qt::Widget);
    setContextMenuPolicy(Qt::NoContextMenu);

    // The form makes the label and the combo box the first items of the bar; they stand before
    // Manage Profiles.
    const QList<QAction *> items = ui->toolBar->actions();
    // Inserting an action that the bar already holds moves it. The label goes first, so the combo
    // box lands between it and Manage Profiles.
    for (QWidget *widget : {static_cast<QWidget *>(ui->label), static_cast<QWidget *>(ui->comboProfiles)}) {
        for (QAction *item : items) {
            if (ui->toolBar->widgetForAction(item) == widget)
                ui->toolBar->insertAction(ui->actionManageProfiles, item);
        }
    }

    ui->comboProfiles->setModel(profiles);
    // Setting a model with rows selects the first one, though no profile has been loaded yet.
    ui->comboProfiles->setCurrentIndex(-1);

    progress = new ProgressWidget;
    progress->setMaximumHeight(ui->statusBar->fontMetrics().height());
    ui->statusBar->addWidget(progress, 1);
    progress->hide();
    ui->statusBar->hide();
    // A message shown while no search runs takes the bar away with it.
    connect(ui->statusBar, &QStatusBar::messageChanged, this, [this](const QString &text) {
        if (text.isEmpty() && !searching())
            ui->statusBar->hide();
    });
    ui->toolBar->setEnabled(false);

    // The tree has a menu of its own, as the other docks' views have: the entry under it and the
    // tool bar's commands.
    ui->treeView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->treeView, &QWidget::customContextMenuRequested, this, &ContentsViewer::showTreeMenu);
}

ContentsViewer::~ContentsViewer()
{
    delete ui;
}

// Returns an empty string on success, else the message to show. The path in column 1 is taken
// relative to the application's directory unless it is absolute. The members change only after the
// whole file was read, so a failure leaves the former profile intact.
QString ContentsViewer::loadProfile(int row)
{
    const QFileInfo info(QDir(QCoreApplication::applicationDirPath()), profiles->index(row, 1).data().toString());
    if (!info.exists())
        return tr("Error opening CSV file:\nFile path does not exist [%1]")
            .arg(QDir::toNativeSeparators(info.absoluteFilePath()));
    QFile csv(info.absoluteFilePath());
    if (!csv.open(QIODevice::ReadOnly | QIODevice::Text))
        return tr("Error opening CSV file:\n") + csv.errorString();

    QTextStream stream(&csv);
    stream.setCodec("UTF-8");
    QStringList newPatterns;
    QStringList newLabels;
    QStringList newColors;
    QStringList fields;
    while (!stream.atEnd()) {
        if (!DUtilities::readCsvRecord(stream, fields))
            return tr("Error reading CSV file:\nEnd-of-file found while inside quotes.");
        if (fields.isEmpty() || fields.first().isEmpty())
            continue;
        // Only the pattern is required: a record with one field gets the label "[undefined]" and
        // an empty colour. All three lists grow together, so one index serves them all.
        newPatterns << fields.at(0);
        newLabels << (fields.size() > 1 ? fields.at(1) : tr("[undefined]"));
        newColors << (fields.size() > 2 ? fields.at(2) : QString());
    }
    csv.close();

    profileName = profiles->index(row, 0).data().toString();
    patterns = newPatterns;
    labels = newLabels;
    colors = newColors;
    return QString();
}

void ContentsViewer::dockVisibilityChanged(bool visible)
{
    dockVisible = visible;
    const QSharedPointer<DFile> shown = file;
    // activeFileChanged returns at once for the file it already holds, so null goes first to make
    // the second call run in full under the new visibility. The local pointer keeps the file while
    // the member is empty.
    activeFileChanged(QSharedPointer<DFile>());
    activeFileChanged(shown);
}

void ContentsViewer::activeFileChanged(QSharedPointer<DFile> newFile)
{
    if (newFile == file)
        return;
    if (file && dockVisible) {
        DContents *left = file->contents();
        left->watcher->cancel();
        // Cuts only the connections to this object; without it, coming back to the file would
        // connect the slots a second time.
        disconnect(left->watcher, nullptr, this, nullptr);
        progress->setWatcher(nullptr);
    }
    file = newFile;
    clearProfile();

    if (!file || !dockVisible) {
        ui->toolBar->setEnabled(false);
        setTreeModel(nullptr);
        progress->setWatcher(nullptr);
        ui->comboProfiles->setCurrentIndex(-1);
        ui->statusBar->hide();
        return;
    }

    ui->toolBar->setEnabled(true);
    DContents *contents = file->contents();
    // The toggle reaches only the outline shown in the tree, so an outline that was away may hold
    // an older setting.
    contents->setGroupConsecutive(ui->actionGroupConsecutive->isChecked());
    setTreeModel(contents);
    progress->setWatcher(contents->watcher);
    connect(contents->watcher, &QFutureWatcherBase::started, this, &ContentsViewer::watcherStarted);
    connect(contents->watcher, &QFutureWatcherBase::finished, this, &ContentsViewer::watcherFinished);
    // A search that began before the connections were made has already sent its started signal.
    if (contents->watcher->isRunning())
        watcherStarted();

    // A profile that is no longer listed under that exact name gives -1, and one is chosen by file
    // name instead.
    const int kept = contents->profileName.isEmpty()
        ? -1
        : ui->comboProfiles->findText(contents->profileName, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (kept >= 0) {
        profileName = contents->profileName;
        patterns = contents->patterns;
        labels = contents->labels;
        colors = contents->colors;
        ui->comboProfiles->setCurrentIndex(kept);
        // An outline whose search was cut short is not shown as if it were whole.
        if (!contents->isComplete())
            contents->refresh();
        return;
    }

    const int chosen = chooseProfile();
    // When no profile could be loaded, the members are still empty from clearProfile, so this also
    // clears the profile that the outline kept.
    copyProfileTo(contents);
    if (profileName.isEmpty()) {
        ui->comboProfiles->setCurrentIndex(-1);
        return;
    }
    ui->comboProfiles->setCurrentIndex(chosen);
    contents->refresh();
}

// The first row whose filter matches the file name and whose CSV file loads wins. A row that fails
// is passed over, and its error shows only if no later match loads: if rows 0 and 3 match and only
// 3 loads, the result is 3 without a message.
int ContentsViewer::chooseProfile()
{
    const QString name = file->fileInfo.fileName();
    QString lastError;
    for (int row = 0; row < profiles->rowCount(); ++row) {
        const QString filter = profiles->index(row, 2).data().toString();
        if (filter.isEmpty() || !QDir::match(filter, name))
            continue;
        lastError = loadProfile(row);
        if (lastError.isEmpty())
            return row;
    }
    if (!lastError.isEmpty())
        showMessage(lastError);
    return -1;
}

void ContentsViewer::watcherStarted()
{
    ui->statusBar->show();
    ui->toolBar->setEnabled(false);
}

void ContentsViewer::watcherFinished()
{
    ui->statusBar->hide();
    ui->toolBar->setEnabled(true);
}

void ContentsViewer::on_actionRefresh_triggered()
{
    // Reads the CSV file again, so edits to the profile take effect; with no profile selected the
    // row is -1 and nothing happens.
    on_comboProfiles_activated(ui->comboProfiles->currentIndex());
}

void ContentsViewer::on_treeView_clicked(const QModelIndex &index)
{
    DContents *contents = outline();
    if (!index.isValid() || !contents)
        return;
    const ContentsItem *entry = contents->item(index);
    // A copy goes out, so moving it leaves the entry's own range as it was.
    if (!entry->cursor.isNull())
        emit goToCursorRequested(QTextCursor(entry->cursor));
}

void ContentsViewer::showTreeMenu(const QPoint &position)
{
    // The menu runs an event loop in which the outline may change. A persistent index follows its
    // row, or turns invalid when the row goes, and the click handler then returns early.
    const QPersistentModelIndex index = ui->treeView->indexAt(position);
    const DContents *contents = outline();
    const ContentsItem *entry = index.isValid() && contents ? contents->item(index) : nullptr;
    QMenu menu(this);
    QAction *goTo = menu.addAction(tr("Go to entry"), this, [this, index] { on_treeView_clicked(index); });
    goTo->setEnabled(entry && !entry->cursor.isNull());
    menu.addSeparator();
    // While a search runs the commands wait, as the tool bar does.
    const QList<QAction *> tools
        = {ui->actionRefresh, ui->actionGroupConsecutive, ui->actionManageProfiles, ui->actionParseFiles};
    QList<bool> enabled;
    // Disabling the tool bar leaves its actions' own enabled state alone, so the menu must disable
    // them itself. They are the same actions as in the bar, hence each state is noted here and put
    // back after the menu closes.
    for (QAction *tool : tools) {
        enabled << tool->isEnabled();
        tool->setEnabled(tool->isEnabled() && ui->toolBar->isEnabled());
    }
    menu.addActions(tools.mid(0, 2));
    menu.addSeparator();
    menu.addActions(tools.mid(2));
    menu.exec(ui->treeView->viewport()->mapToGlobal(position));
    for (int i = 0; i < tools.size(); ++i)
        tools.at(i)->setEnabled(enabled.at(i));
}

void ContentsViewer::on_actionGroupConsecutive_toggled(bool state)
{
    if (DContents *contents = outline())
        contents->setGroupConsecutive(state);
}

void ContentsViewer::on_actionManageProfiles_triggered()
{
    emit goToContentOptionsRequested();
}

void ContentsViewer::on_comboProfiles_activated(int row)
{
    if (row == -1 || !file)
        return;
    const QString error = loadProfile(row);
    if (!error.isEmpty()) {
        QMessageBox::warning(this, windowTitle(), error, QMessageBox::Ok);
        return;
    }
    DContents *contents = file->contents();
    copyProfileTo(contents);
    contents->refresh();
}

void ContentsViewer::on_actionParseFiles_triggered()
{
    emit parseFilesRequested();
}

DContents *ContentsViewer::outline() const
{
    // Null while the tree has no model, which is the case without a file or with the dock hidden.
    return qobject_cast<DContents *>(ui->treeView->model());
}

void ContentsViewer::setTreeModel(QAbstractItemModel *model)
{
    // The view makes a new selection model for each model it is given and does not delete the old
    // one. Deletion waits for the event loop, in case the old one is still in use up the call
    // stack.
    QItemSelectionModel *previous = ui->treeView->selectionModel();
    ui->treeView->setModel(model);
    if (previous)
        previous->deleteLater();
}

void ContentsViewer::clearProfile()
{
    profileName.clear();
    patterns.clear();
    labels.clear();
    colors.clear();
}

void ContentsViewer::copyProfileTo(DContents *contents) const
{
    contents->profileName = profileName;
    contents->patterns = patterns;
    contents->labels = labels;
    contents->colors = colors;
}

void ContentsViewer::showMessage(const QString &text)
{
    ui->statusBar->show();
    // After ten seconds the message clears, and the handler connected in the constructor hides the
    // bar unless a search is running.
    ui->statusBar->showMessage(text, 10000);
}

bool ContentsViewer::searching() const
{
    const DContents *contents = outline();
    return contents && contents->watcher->isRunning();
}
