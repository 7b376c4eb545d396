// ModelTree: the export menus and their option word, the walk of an export on the GUI thread, its
// lines written on the pool, and the delivery to the clipboard, a new window or a file.

#include "modeltree/modeltree.h"

#include "core/card/dfilecard.h"
#include "core/file/dfile.h"
#include "core/file/dfilefactory.h"
#include "core/file/dfiletree.h"
#include "core/file/saverequest.h"
#include "core/run/workpool.h"
#include "core/settings/dsettings.h"
#include "core/settings/settingstable.h"
#include "core/text/ddocument.h"
#include "editor/progresswidget.h"
#include "editor/savequestions.h"
#include "modeltree/dmodel.h"
#include "modeltree/dmodelview.h"
#include "modeltree/dproxymodel.h"
#include "modeltree/exportmenu.h"
#include "modeltree/treeiterator.h"
#include "ui_ModelTree.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QMessageBox>
#include <QSet>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include <memory>

namespace {

const QString optionsKey = SettingsTable::groupKey(SettingsTable::Group::ModelTree, QStringLiteral("exportOptions"));
const QString folderKey = SettingsTable::groupKey(SettingsTable::Group::ModelTree, QStringLiteral("exportFolder"));
// In milliseconds, as QStatusBar::showMessage takes it: a message stays for ten seconds.
const int messageTimeout = 10000;

QString exportTitle()
{
    return QCoreApplication::applicationName() + QStringLiteral(" - export to file");
}

// A field of a comma-delimited line that holds the delimiter or a quote is quoted, quotes doubled.
QString csvField(const QString &text, QChar delimiter)
{
    // With a tab delimiter the text goes through unchanged. With a comma, a"b,c becomes "a""b,c",
    // while a plain name such as model.dat stays without quotes.
    if (delimiter != QLatin1Char(',') || (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"'))))
        return text;
    QString quoted = text;
    // Inner quotes are doubled before the enclosing pair is added; the other way round the
    // enclosing pair would be doubled too.
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// The folder of a file as the file data lines show it.
QString folderOf(const DFile &file)
{
    const QFileInfo info(file.path());
    // An existing file shows its absolute folder. A new file, or one that is not on disk, shows
    // only the folder part of its path as it stands, which QFileInfo gives as "." for a bare name.
    if (!file.isNew && info.exists())
        return QDir::toNativeSeparators(info.absolutePath());
    return QDir::toNativeSeparators(info.path());
}

} // namespace

// Sets up the actions in a fixed order: table, groups, menus, connections and last the saved
// options. The table must be filled before setExportOptions, which does nothing without it.
void ModelTree::buildExportMenus()
{
    // Pairs each checkable action with its bit; exportOptions and setExportOptions both run over
    // this table, so a new option needs an entry here to be read, applied and saved.
    // ExportCardMode has none, because it comes from the dock's mode and not from an action.
    const QList<QPair<QAction *, int>> options {{ui->actionExportTreeView, ExportTreeView},
                                                {ui->actionExportFileData, ExportFileData},
                                                {ui->actionExportCardData, ExportCardData},
                                                {ui->actionExportCards, ExportCards},
                                                {ui->actionExportSelection, ExportSelection},
                                                {ui->actionExportCurrentView, ExportCurrentView},
                                                {ui->actionExportAllItems, ExportAllItems},
                                                {ui->actionExportToClipboard, ExportToClipboard},
                                                {ui->actionExportToWindow, ExportToWindow},
                                                {ui->actionExportToFile, ExportToFile},
                                                {ui->actionExportDelimiterTab, ExportDelimiterTab},
                                                {ui->actionExportDelimiterComma, ExportDelimiterComma},
                                                {ui->actionExportIncludeHeader, ExportIncludeHeader},
                                                {ui->actionExportCardsOriginal, ExportCardsOriginal},
                                                {ui->actionExportCardsConvertDifferent, ExportCardsConvertDifferent},
                                                {ui->actionExportCardsConvertAll, ExportCardsConvertAll},
                                                {ui->actionExportCardsFixed, ExportCardsFixed},
                                                {ui->actionExportCardsFree, ExportCardsFree},
                                                {ui->actionExportCardsSmall, ExportCardsSmall},
                                                {ui->actionExportCardsLarge, ExportCardsLarge},
                                                {ui->actionExportCardsPrecision, ExportCardsPrecision}};
    optionActions = options;

    // A QActionGroup is exclusive by default, so checking one action unchecks the one checked
    // before. The fallback in the aboutToShow handler and the second pass of setExportOptions rely
    // on this.
    const auto group = [this](std::initializer_list<QAction *> actions) {
        auto *result = new QActionGroup(this);
        for (QAction *action : actions)
            result->addAction(action);
        return result;
    };
    kindGroup
        = group({ui->actionExportTreeView, ui->actionExportFileData, ui->actionExportCardData, ui->actionExportCards});
    scopeGroup = group({ui->actionExportSelection, ui->actionExportCurrentView, ui->actionExportAllItems});
    destinationGroup = group({ui->actionExportToClipboard, ui->actionExportToWindow, ui->actionExportToFile});
    delimiterGroup = group({ui->actionExportDelimiterTab, ui->actionExportDelimiterComma});
    handlingGroup = group(
        {ui->actionExportCardsOriginal, ui->actionExportCardsConvertDifferent, ui->actionExportCardsConvertAll});
    formGroup = group({ui->actionExportCardsFixed, ui->actionExportCardsFree});
    widthGroup = group({ui->actionExportCardsSmall, ui->actionExportCardsLarge});

    // Each group's actions, a separator after each.
    const auto addGroups = [](QMenu *menu, std::initializer_list<QActionGroup *> groups) {
        for (QActionGroup *group : groups) {
            menu->addActions(group->actions());
            menu->addSeparator();
        }
    };
    menuExport = new ExportMenu(this);
    menuExport->setCommandAction(ui->actionExportNow);
    menuExport->addAction(ui->actionExportNow);
    menuExport->addSeparator();
    addGroups(menuExport, {kindGroup, scopeGroup, destinationGroup, delimiterGroup});
    menuExport->addAction(ui->actionExportIncludeHeader);

    menuCards = new ExportMenu(this);
    addGroups(menuCards, {handlingGroup, formGroup, widthGroup});
    menuCards->addAction(ui->actionExportCardsPrecision);
    ui->actionExportCards->setMenu(menuCards);

    ui->actionExport->setMenu(menuExport);
    // The toolbar makes a tool button for the action; InstantPopup lets a plain click on it open
    // the menu instead of triggering the action.
    if (auto *button = qobject_cast<QToolButton *>(ui->toolBar->widgetForAction(ui->actionExport)))
        button->setPopupMode(QToolButton::InstantPopup);

    // Exported cards are written as card text, without delimiter or header line, so these choices
    // have no effect for them. exportHeader returns an empty string for this kind as well.
    connect(ui->actionExportCards, &QAction::toggled, this, [this](bool on) {
        delimiterGroup->setEnabled(!on);
        ui->actionExportIncludeHeader->setEnabled(!on);
    });
    // Original cards are copied from the file text as they stand, so the form and the width matter
    // only when cards are converted.
    connect(ui->actionExportCardsOriginal, &QAction::toggled, this, [this](bool on) {
        formGroup->setEnabled(!on);
        widthGroup->setEnabled(!on);
    });
    connect(ui->actionExportToFile, &QAction::toggled, this, [this](bool on) {
        // Any dots are removed before they are added again, so repeated toggling cannot pile them
        // up. They announce the file dialog that this destination opens.
        QString text = ui->actionExportNow->text().remove(QStringLiteral("..."));
        if (on)
            text += QStringLiteral("...");
        ui->actionExportNow->setText(text);
    });
    // Not every kind fits both modes: file data needs the tree, card data and cards need the card
    // view. The tree view kind is not disabled here, so it can stand in when the checked kind does
    // not fit the mode the dock is in now.
    connect(menuExport, &QMenu::aboutToShow, this, [this] {
        ui->actionExportFileData->setEnabled(!cardMode);
        ui->actionExportCardData->setEnabled(cardMode);
        ui->actionExportCards->setEnabled(cardMode);
        if (QAction *checked = kindGroup->checkedAction(); checked && !checked->isEnabled())
            ui->actionExportTreeView->setChecked(true);
    });

    // Done after the connections, so that the toggled handlers also bring the enabled states and
    // the dots in line with the restored options. The default 0xA6A42 is tree view, current view,
    // new window, tab, header, original, fixed and small (0x2 + 0x40 + 0x200 + 0x800 + 0x2000 +
    // 0x4000 + 0x20000 + 0x80000).
    setExportOptions(DSettings().value(optionsKey, defaultExportOptions).toInt());
}

ModelTree::ExportOptions ModelTree::exportOptions() const
{
    // The mode bit is taken afresh from the dock. It is saved with the other bits, but
    // setExportOptions has no action for it and so ignores it on the way back.
    int options = cardMode ? ExportCardMode : 0;
    for (const auto &option : optionActions) {
        if (option.first->isChecked())
            options |= option.second;
    }
    return options;
}

// A group without a bit in the word ends with nothing checked, and exportWalker then falls back to
// its last choice. If two bits of one group are set, the later one in the table wins: 0x6 leaves
// file data checked, not tree view.
void ModelTree::setExportOptions(ExportOptions options)
{
    // Unchecked first, so that a checked member of a group is not undone by a later one.
    for (const auto &option : qAsConst(optionActions)) {
        if (!(options & option.second))
            option.first->setChecked(false);
    }
    for (const auto &option : qAsConst(optionActions)) {
        if (options & option.second)
            option.first->setChecked(true);
    }
}

bool ModelTree::isExporting() const
{
    // A finished watcher is kept until the next export starts, so the pointer alone does not tell
    // whether an export is running.
    return exportWatcher && !exportWatcher->isFinished();
}

QString ModelTree::exportHeader(int options) const
{
    // Kinds are tested in the same order as in exportWalker, so that header and lines belong
    // together. The caller puts the result straight before the lines, hence the line break at the
    // end of each header.
    if (!(options & ExportIncludeHeader) || (options & ExportCards))
        return QString();
    const QChar d = options & ExportDelimiterTab ? QLatin1Char('\t') : QLatin1Char(',');
    QStringList words;
    if (options & ExportTreeView) {
        if (options & ExportCardMode) {
            words = QStringList {QStringLiteral("Level"), QStringLiteral("Name"), QStringLiteral("ID"),
                                 QStringLiteral("Type"), QStringLiteral("File")};
        } else {
            // The tree gets two header lines: with a tab and the root /models they read "Root
            // folder:", tab, "/models", then "Level", tab, "Name". Only the root is passed through
            // csvField, being the only part that can hold a comma or a quote.
            const DFileTree *tree = currentTree();
            const QString root = tree ? csvField(tree->rootPath, d) : QString();
            return QStringLiteral("Root folder:") + d + root + QLatin1Char('\n') + QStringLiteral("Level") + d
                + QStringLiteral("Name") + QLatin1Char('\n');
        }
    } else if (options & ExportFileData) {
        words = QStringList {QStringLiteral("Name"), QStringLiteral("Folder"), QStringLiteral("Size (bytes)"),
                             QStringLiteral("Extension"), QStringLiteral("Date Modified")};
    } else if (options & ExportCardData) {
        words = QStringList {QStringLiteral("Name"), QStringLiteral("Fields -->")};
    }
    return words.isEmpty() ? QString() : words.join(d) + QLatin1Char('\n');
}

bool ModelTree::cardsAreStale() const
{
    // Asks about the card model as a whole, without a walk; the stale flag of exportWalker goes by
    // the files of the cards it collects. Without a tree nothing counts as stale.
    DFileTree *tree = currentTree();
    return tree && tree->cardModel->isDirty();
}

// Runs everything that can still stop the export first (file dialog, stale cards, no walker), then
// replaces the running export and starts the new one. Further work goes on in finishExport once
// the watcher reports the end.
void ModelTree::on_actionExportNow_triggered()
{
    DFileTree *tree = currentTree();
    if (!tree)
        return;
    const int options = exportOptions();
    // Saved before the file dialog opens, so the choices are kept even when the dialog is
    // cancelled.
    DSettings().setValue(optionsKey, options);

    // Stays null for the clipboard and the new window; deliverExport looks at it only when the
    // destination is a file.
    QSharedPointer<DFile> target;
    if (options & ExportToFile) {
        const QString path
            = QFileDialog::getSaveFileName(this, exportTitle(), DSettings().value(folderKey).toString(),
                                           QStringLiteral("All files (*);;Text files (*.txt);;CSV files (*.csv)"));
        if (path.isEmpty())
            return;
        target = DFileFactory::getFile(path, false);
        DSettings().setValue(folderKey, QFileInfo(path).absolutePath());
    }

    // A cheap check that spares the walk. The other kinds are excluded because they take
    // precedence over cards in exportWalker.
    if ((options & ExportCards) && !(options & (ExportTreeView | ExportFileData | ExportCardData)) && cardsAreStale()) {
        refuseStaleCards();
        return;
    }
    bool stale = false;
    // Owned here until the task starts, so that the early returns below delete it. The flag is
    // read right after the call, which needs the items to be collected by then.
    std::unique_ptr<TreeIterator> walker(exportWalker(options, &stale));
    if (!walker)
        return;
    if (stale) {
        refuseStaleCards();
        return;
    }

    // Only now is the earlier export given up: a refusal or a cancelled dialog leaves it running.
    if (exportWatcher) {
        // Disconnected before the cancel: otherwise the end of the old export would reach
        // finishExport and clear the target and future of the new one.
        exportWatcher->disconnect(this);
        exportFuture.cancel();
        WorkPool::global().finish(exportFuture);
        exportWatcher->deleteLater();
        exportWatcher = nullptr;
    }
    exportWatcher = new QFutureWatcher<void>(this);
    exportProgress->setWatcher(exportWatcher);
    // Connected before setFuture below, so that the end of a very short export cannot be missed.
    connect(exportWatcher, &QFutureWatcher<void>::finished, this, &ModelTree::finishExport);
    // Options, header and target are fixed at the start, so changing the menus or the model while
    // the export runs does not alter what is delivered.
    runningOptions = options;
    runningHeader = exportHeader(options);
    exportTarget = target;

    exportFuture = DRunControllableTask<QString>::start(walker.release());
    // The watcher only follows progress and end, for which a future without a result type is
    // enough; finishExport takes the text from exportFuture.
    exportWatcher->setFuture(QFuture<void>(exportFuture));
    updateUi();
}

// Builds a walker from a collector, which reads the models and files, and a formatter, which works
// only on the copies the collector made and on values it captured, so it needs no model. The view
// goes by cardMode but the header by the ExportCardMode bit, so the options should come from the
// mode shown now.
TreeIterator *ModelTree::exportWalker(int options, bool *stale)
{
    DFileTree *tree = currentTree();
    if (!tree)
        return nullptr;
    QTreeView *view = cardMode ? static_cast<QTreeView *>(modelView) : ui->treeView;
    const QChar d = options & ExportDelimiterTab ? QLatin1Char('\t') : QLatin1Char(',');
    // The first kind found wins; a word without any kind bit means cards. In the same way,
    // handling without a bit means converting all cards.
    const int kind = options & ExportTreeView ? ExportTreeView
        : options & ExportFileData            ? ExportFileData
        : options & ExportCardData            ? ExportCardData
                                              : ExportCards;
    const int handling = options & ExportCardsOriginal ? ExportCardsOriginal
        : options & ExportCardsConvertDifferent        ? ExportCardsConvertDifferent
                                                       : ExportCardsConvertAll;
    // Bit 1 is free form, 2 is large fields and 4 is precision. Fixed and small give 0, fixed and
    // large with precision give 2 + 4 = 6, free and large give 1 + 2 = 3.
    int format = 0;
    if (!(options & ExportCardsFixed))
        format |= 1;
    if (!(options & ExportCardsSmall))
        format |= 2;
    if (options & ExportCardsPrecision)
        format |= 4;

    const bool cardKind = kind == ExportCardData || kind == ExportCards;

    TreeIterator::Collector collector;
    TreeIterator::Formatter formatter;
    *stale = false;
    if (kind == ExportTreeView) {
        // The header counts hidden columns too, so they are exported as well.
        const int columns = view->header()->count();
        collector = [columns](const QModelIndex &index) {
            TreeIterator::Copy copy;
            for (int column = 0; column < columns; ++column)
                copy.texts.append(index.sibling(index.row(), column).data().toString());
            return copy;
        };
        // The level comes first, then the columns: level 2 with the text a.dat and a tab gives
        // "2", tab, "a.dat".
        formatter = [d](const TreeIterator::Copy &copy, int level) {
            QString line = QString::number(level);
            for (const QString &text : copy.texts)
                line += d + csvField(text, d);
            return line + QLatin1Char('\n');
        };
    } else if (kind == ExportFileData) {
        collector = [tree](const QModelIndex &index) {
            TreeIterator::Copy copy;
            const QSharedPointer<DFile> file = tree->fileAt(index);
            if (!file) {
                copy.skip = true;
                return copy;
            }
            // Size and date are those on disk, so unsaved edits do not show. A file that does not
            // exist gets size 0 and an empty date. The suffix is the part after the last dot:
            // "dat" for run.v2.dat.
            const QFileInfo info(file->path());
            copy.texts = QStringList {info.fileName(), folderOf(*file), QString::number(info.size()), info.suffix(),
                                      info.lastModified().toString(Qt::TextDate)};
            return copy;
        };
        formatter = [d](const TreeIterator::Copy &copy, int) {
            const QString &size = copy.texts.at(2);
            // Name and folder are joined outside the pattern, and the last two fields go in with
            // one arg call, so a percent sign in them is not taken for a place marker. %L2 groups
            // digits by locale, such as 1,234,567; the comma form uses the bare number, which such
            // separators would split into several fields.
            return csvField(copy.texts.at(0), d) + d + csvField(copy.texts.at(1), d)
                + (d == QLatin1Char(',') ? QStringLiteral("%1%2%1%3%1%4\n").arg(d).arg(size)
                                         : QStringLiteral("%1%L2%1%3%1%4\n").arg(d).arg(size.toLongLong()))
                      .arg(csvField(copy.texts.at(3), d), csvField(copy.texts.at(4), d));
        };
    } else if (kind == ExportCardData) {
        // Both card collectors pass the index to DModel::itemFromIndex without mapping it, and
        // both go with the Proxy flag below. The identity function for card mode maps from the
        // proxy model itself, so flag and collector must be changed together.
        collector = [](const QModelIndex &index) {
            TreeIterator::Copy copy;
            const DModelItem *item = index.isValid() ? DModel::itemFromIndex(index) : nullptr;
            if (!item || !item->card) {
                copy.skip = true;
                return copy;
            }
            copy.card = item->card->card;
            copy.hasCard = true;
            return copy;
        };
        formatter = [d](const TreeIterator::Copy &copy, int) { return copy.card.fieldsText(d) + QLatin1Char('\n'); };
    } else {
        // A card that defines several IDs has a record per ID: it is written once.
        auto seen = std::make_shared<QSet<QPair<const DFile *, int>>>();
        // Keeps each file's text, so it is fetched once per file and not once per card. Both
        // containers are held by shared pointer because the collector is copied into the walker,
        // and all copies must see the same records.
        auto texts = std::make_shared<QHash<DFile *, QString>>();
        const bool needCard = handling != ExportCardsOriginal;
        collector = [seen, texts, needCard, stale](const QModelIndex &index) {
            TreeIterator::Copy copy;
            const DModelItem *item = index.isValid() ? DModel::itemFromIndex(index) : nullptr;
            const DFileCard *card = item ? item->card : nullptr;
            // File and position identify a card: one at position 120 that defines three IDs has
            // three records, of which the first is taken and the other two are skipped.
            if (!card || !card->file || seen->contains({card->file, card->position})) {
                copy.skip = true;
                return copy;
            }
            seen->insert({card->file, card->position});
            // Position and length belong to the text the cards were read from; after a change they
            // could cut out the wrong piece. The walk goes on, and the caller drops the walker.
            // The pointer is the caller's local variable, so the collector must not run after that
            // caller returns.
            if (card->file->cardsDirty)
                *stale = true;
            auto text = texts->find(card->file);
            if (text == texts->end())
                text = texts->insert(card->file, card->file->text(true));
            // The text is kept even when cards are converted, since ConvertDifferent writes cards
            // that already have the wanted format unchanged.
            copy.texts.append(text->mid(card->position, card->length));
            if (needCard) {
                copy.card = card->card;
                copy.hasCard = true;
            }
            return copy;
        };
        // The mask 3 leaves precision out of the comparison: with format 6 a card whose
        // fieldFormat is 2 keeps its text, though precision was chosen. Unlike the other kinds, no
        // line break is added here.
        formatter = [handling, format](const TreeIterator::Copy &copy, int) {
            if (handling == ExportCardsOriginal
                || (handling == ExportCardsConvertDifferent && copy.card.fieldFormat() == (format & 3)))
                return copy.texts.first();
            return copy.card.toText(format);
        };
    }

    if (!cardMode) {
        // Whether a fetched item has children of its own is known once the scan of new items checked it.
        collector = [tree, inner = std::move(collector)](const QModelIndex &index) {
            tree->checkWatcher->waitForFinished();
            return inner(index);
        };
    }

    std::unique_ptr<TreeIterator> walker;
    // All items are walked from the model, so collapsed branches count too; the current view is
    // walked from the view itself, and a selection from its list of rows.
    if (options & ExportAllItems) {
        if (cardKind) {
            walker = std::make_unique<TreeIterator>(view->model(), collector, formatter, TreeIterator::Proxy);
        } else {
            // Gives the same key for indexes that stand for the same card or the same file,
            // wherever they are in the tree; an item without a card gives 0.
            TreeIterator::Identity identity;
            if (cardMode) {
                identity = [tree](const QModelIndex &index) {
                    const DModelItem *item = DModel::itemFromIndex(tree->proxyModel->mapToSource(index));
                    return item ? quintptr(item->card) : quintptr(0);
                };
            } else {
                identity = [tree](const QModelIndex &index) { return quintptr(tree->itemFromIndex(index)->dfile); };
            }
            walker = std::make_unique<TreeIterator>(view->model(), collector, formatter, TreeIterator::Hierarchical,
                                                    identity);
        }
    } else if (options & ExportCurrentView) {
        walker = std::make_unique<TreeIterator>(view, collector, formatter,
                                                cardKind ? TreeIterator::Proxy : TreeIterator::Hierarchical);
    } else {
        // One index in column 0 per selected row, so a row is not exported once per column. A view
        // without a selection model gives an empty list.
        const QModelIndexList rows
            = view->selectionModel() ? view->selectionModel()->selectedRows(0) : QModelIndexList();
        walker = std::make_unique<TreeIterator>(rows, collector, formatter, cardKind ? TreeIterator::Proxy : 0);
    }
    return walker.release();
}

void ModelTree::refuseStaleCards()
{
    QMessageBox::information(this, QCoreApplication::applicationName(),
                             tr("The model files changed since the cards were read.\nRefresh the card view before "
                                "exporting formatted cards."));
}

void ModelTree::showExportMessage(const QString &text)
{
    ui->statusBar->showMessage(text, messageTimeout);
}

void ModelTree::finishExport()
{
    updateUi();
    // The result count is checked before result() is called, since a task that ended without a
    // result has none to give.
    if (exportFuture.isCanceled() || exportFuture.resultCount() == 0) {
        showExportMessage(tr("Error! - export canceled by user."));
    } else {
        deliverExport(runningHeader + exportFuture.result());
    }
    // Cleared only after the delivery, which still reads the target. This also lets go of the file
    // and of the exported text.
    exportTarget.clear();
    exportFuture = QFuture<QString>();
}

void ModelTree::deliverExport(const QString &text)
{
    if (runningOptions & ExportToClipboard) {
        QApplication::clipboard()->setText(text);
        showExportMessage(tr("Success! - exported to clipboard."));
    } else if (runningOptions & ExportToWindow) {
        const QSharedPointer<DFile> file = DFileFactory::getFile(QStringLiteral("Model Tree"), true);
        // Marked as a model before the signal, so that receivers already find it so when they get
        // the file; the text is set only after the signal.
        if (runningOptions & ExportCards)
            file->setIsNastranModel(true);
        emit newFileGenerated(file);
        file->document()->setText(text);
        showExportMessage(tr("Success! - exported to new window."));
    } else if (runningOptions & ExportToFile) {
        QString message;
        if (!exportTarget) {
            message = tr("Error! - export file does not exist.");
        } else {
            // Written to disk as the editor's save writes, with its questions: an editor showing the
            // file keeps its document and is told of the change like of any outside one.
            QByteArray bytes;
            QString error;
            // Starts as Failed so that text that cannot be encoded ends in the warning box below.
            // Encoding comes before the questions and the write, so in that case the file on disk
            // is not touched.
            SaveRequest::Outcome outcome = SaveRequest::Failed;
            if (exportTarget->encodeText(text, &bytes, &error)) {
                SaveQuestions questions(this, SaveQuestions::OneFile, exportTitle());
                SaveRequest request(exportTarget, SaveRequest::Given, questions.asker());
                outcome = request.write(bytes);
                error = request.error();
            }
            if (outcome == SaveRequest::Saved) {
                // Told only after a successful save; a declined or failed one does not announce a
                // change.
                exportTarget->externalFileChanged();
                showExportMessage(tr("Success! - exported to file (%1).").arg(exportTarget->displayPath()));
                return;
            }
            message = tr("Error! - cannot save export file (%1):\n%2").arg(exportTarget->displayPath(), error);
            // Declined at a question: the status bar alone says so.
            if (outcome != SaveRequest::Failed) {
                showExportMessage(message);
                return;
            }
        }
        // The box blocks until it is closed, so the status message comes after it and its ten
        // seconds are not used up behind the box.
        QMessageBox::warning(this, exportTitle(), message, QMessageBox::Ok);
        showExportMessage(message);
    }
}
