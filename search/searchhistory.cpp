/*
 * Keeps the remembered texts behind the find and replace boxes: histories with the newest text
 * first, favourites in the order they were added, and the items of the two card combo boxes. One
 * history menu and one favourites menu serve both boxes; the button that opens a menu decides the
 * box, and that choice travels in the data of the actions until one is triggered. buildMenus() has
 * to run before the other menu methods, and rebuildHistoryMenu() before the history menu is shown.
 * appendHistory() changes the lists in memory, while loadHistory() and saveHistory() move them
 * from and to the settings.
 */
#include "search/searchdialog.h"

#include "core/settings/dsettings.h"
#include "core/settings/settingstable.h"
#include "ui_searchdialog.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QMenu>
#include <QMessageBox>
#include <QStringListModel>

namespace {

// Defined ahead of the keys that use it: the objects of one source file are initialised from top
// to bottom.
const QString historyPrefix = SettingsTable::groupPrefix(SettingsTable::Group::SearchHistory);
const QString findHistoryKey = historyPrefix + QStringLiteral("find");
const QString replaceHistoryKey = historyPrefix + QStringLiteral("replace");
const QString findFavoritesKey = SettingsTable::groupKey(SettingsTable::Group::SearchFavorites, QStringLiteral("find"));
const QString replaceFavoritesKey
    = SettingsTable::groupKey(SettingsTable::Group::SearchFavorites, QStringLiteral("replace"));
const QString cardFindKey = historyPrefix + QStringLiteral("cardFind");
const QString cardReplaceKey = historyPrefix + QStringLiteral("cardReplace");

// Drops entries from the end, which in a history are the oldest.
void cutTo(QStringList *list, int limit)
{
    while (list->size() > limit)
        list->removeLast();
}

// Puts text first; true when the list changed.
bool moveToFront(QStringList *list, const QString &text)
{
    // A text that is first already changes nothing, which spares the caller a model update and a
    // save. Otherwise an older copy goes before the text is put in front: [a, b, c] with c becomes
    // [c, a, b].
    if (!list->isEmpty() && list->first() == text)
        return false;
    list->removeAll(text);
    list->prepend(text);
    return true;
}

} // namespace

void SearchDialog::buildMenus()
{
    historyMenu = new QMenu(this);
    favoritesMenu = new QMenu(this);
    for (QMenu *menu : {historyMenu, favoritesMenu}) {
        menu->setStyleSheet(QStringLiteral("QMenu { menu-scrollable: 1; }"));
        // Entries are cut to menuTextWidth, so the tooltip is where the whole text can be read; a
        // QMenu shows no tooltips by default.
        menu->setToolTipsVisible(true);
    }
    favoritesMenu->addAction(ui->actionAddFavorite);
    favoritesMenu->addAction(ui->actionRemoveFavorite);
    favoritesMenu->addSeparator();
    // One item action exists from the start, so that an empty list has an action to show its
    // "[Empty]" on.
    favoriteActions << newItemAction(favoritesMenu);
}

QAction *SearchDialog::newItemAction(QMenu *menu)
{
    auto *action = new QAction(menu);
    connect(action, &QAction::triggered, this, &SearchDialog::menuItemSelected);
    menu->addAction(action);
    return action;
}

void SearchDialog::rebuildHistoryMenu()
{
    // Deletes the item actions, which the menu owns.
    historyMenu->clear();
    // The pointers in this list are dangling after the clear. actionClearHistory is not owned by
    // the menu, survives the clear and is added again below.
    historyActions.clear();
    // A limit of 0 still gives one action, which the "[Empty]" entry needs.
    for (int i = 0; i < qMax(1, historyLimit); ++i)
        historyActions << newItemAction(historyMenu);
    historyMenu->addSeparator();
    historyMenu->addAction(ui->actionClearHistory);
}

// Five actions and three entries leave the first three actions visible and hide the last two;
// entries beyond the number of actions are not shown.
void SearchDialog::fillItemActions(const QList<QAction *> &actions, const QStringList &list, bool replaceBox)
{
    for (int i = 0; i < actions.size(); ++i) {
        QAction *action = actions.at(i);
        action->setData(replaceBox);
        action->setVisible(i < list.size());
        // An earlier call with an empty list may have left the first action disabled.
        action->setEnabled(true);
        if (i < list.size()) {
            const QFontMetrics metrics(action->parentWidget() ? action->parentWidget()->font() : font());
            action->setText(metrics.elidedText(list.at(i), Qt::ElideRight, menuTextWidth));
            // menuItemSelected() reads the text back from here, because the action's own text may
            // be shortened.
            action->setToolTip(list.at(i));
        }
    }
    if (list.isEmpty() && !actions.isEmpty()) {
        QAction *empty = actions.first();
        empty->setText(tr("[Empty]"));
        empty->setToolTip(QString());
        empty->setVisible(true);
        empty->setEnabled(false);
    }
}

// popup() returns at once, so an action is triggered after the calling slot has ended and has to
// carry its own data.
void SearchDialog::popUpUnder(QMenu *menu, QWidget *button)
{
    menu->popup(button->mapToGlobal(QPoint(0, button->height())));
}

// sender() is the button only while a slot runs on its signal. With another sender neither button
// matches, and the show methods return without a menu.
bool SearchDialog::menuButtonOf(QWidget *findButton, QWidget *replaceButton, QWidget **button, bool *replaceBox) const
{
    *button = qobject_cast<QWidget *>(sender());
    *replaceBox = *button == replaceButton;
    return *replaceBox || *button == findButton;
}

void SearchDialog::showHistoryMenu()
{
    QWidget *button = nullptr;
    bool replaceBox = false;
    if (!menuButtonOf(ui->pbFindHistory, ui->pbReplaceHistory, &button, &replaceBox))
        return;
    const QStringList &list = replaceBox ? replaceHistory : findHistory;
    ui->actionClearHistory->setData(replaceBox);
    fillItemActions(historyActions, list, replaceBox);
    ui->actionClearHistory->setEnabled(!list.isEmpty());
    popUpUnder(historyMenu, button);
}

void SearchDialog::showFavoritesMenu()
{
    QWidget *button = nullptr;
    bool replaceBox = false;
    if (!menuButtonOf(ui->pbFindFavorites, ui->pbReplaceFavorites, &button, &replaceBox))
        return;
    const QStringList &list = replaceBox ? replaceFavorites : findFavorites;
    const QPlainTextEdit *box = replaceBox ? ui->textReplace : ui->textFind;
    ui->actionAddFavorite->setEnabled(!box->toPlainText().isEmpty());
    // Actions are added when the list outgrows them and stay when it shrinks; fillItemActions()
    // hides the surplus.
    while (favoriteActions.size() < list.size())
        favoriteActions << newItemAction(favoritesMenu);
    ui->actionAddFavorite->setData(replaceBox);
    ui->actionRemoveFavorite->setData(replaceBox);
    fillItemActions(favoriteActions, list, replaceBox);
    ui->actionRemoveFavorite->setEnabled(!list.isEmpty());
    popUpUnder(favoritesMenu, button);
}

void SearchDialog::menuItemSelected()
{
    const auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    (action->data().toBool() ? ui->textReplace : ui->textFind)->setPlainText(action->toolTip());
}

void SearchDialog::on_actionClearHistory_triggered()
{
    const QMessageBox::StandardButton answer
        = QMessageBox::question(this, windowTitle(), tr("OK to clear the search history?"),
                                QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok);
    if (answer != QMessageBox::Ok)
        return;
    // Written at once: the old list would otherwise come back at the next start.
    DSettings settings;
    if (ui->actionClearHistory->data().toBool()) {
        replaceHistory.clear();
        settings.setValue(replaceHistoryKey, replaceHistory);
    } else {
        findHistory.clear();
        // The model holds its own copy of the list, so it is set again whenever findHistory
        // changes.
        findHistoryModel->setStringList(findHistory);
        settings.setValue(findHistoryKey, findHistory);
    }
}

void SearchDialog::on_actionAddFavorite_triggered()
{
    const bool replaceBox = ui->actionAddFavorite->data().toBool();
    QStringList &list = replaceBox ? replaceFavorites : findFavorites;
    const QString text = (replaceBox ? ui->textReplace : ui->textFind)->toPlainText();
    // The comparison is exact and case-sensitive, so "Grid" and "grid" can both be favourites.
    if (list.contains(text)) {
        QMessageBox::information(this, windowTitle(),
                                 replaceBox ? tr("Replace text already exists in favorites")
                                            : tr("Find text already exists in favorites"));
        return;
    }
    list.append(text);
    saveFavorites();
}

void SearchDialog::on_actionRemoveFavorite_triggered()
{
    const bool replaceBox = ui->actionRemoveFavorite->data().toBool();
    QStringList &list = replaceBox ? replaceFavorites : findFavorites;
    // The text in the box decides what is removed, not an entry of the menu. When no favourite
    // equals it, the list stays as it is.
    list.removeAll((replaceBox ? ui->textReplace : ui->textFind)->toPlainText());
    saveFavorites();
}

void SearchDialog::saveFavorites() const
{
    DSettings settings;
    settings.setValue(findFavoritesKey, findFavorites);
    settings.setValue(replaceFavoritesKey, replaceFavorites);
}

// Puts the stored histories and favourites back in place of those in memory, so entries that were
// not saved are lost.
void SearchDialog::clearHistory()
{
    loadHistory();
}

// Works in memory only: the settings keep the favourites until saveFavorites() or saveHistory()
// next writes the lists.
void SearchDialog::clearFavorites()
{
    findFavorites.clear();
    replaceFavorites.clear();
}

void SearchDialog::loadHistory()
{
    const DSettings settings;
    findHistory = settings.value(findHistoryKey).toStringList();
    replaceHistory = settings.value(replaceHistoryKey).toStringList();
    findFavorites = settings.value(findFavoritesKey).toStringList();
    replaceFavorites = settings.value(replaceFavoritesKey).toStringList();
    findHistoryModel->setStringList(findHistory);
    ui->comboFind->clear();
    ui->comboFind->addItems(settings.value(cardFindKey).toStringList());
    // Filling an empty combo box selects its first item and shows it, so the edit field is emptied
    // afterwards.
    ui->comboFind->setEditText(QString());
    ui->comboReplace->clear();
    ui->comboReplace->addItems(settings.value(cardReplaceKey).toStringList());
    ui->comboReplace->setEditText(QString());
    ui->scopeBox->loadHistory(historyPrefix);
}

void SearchDialog::saveHistory()
{
    DSettings settings;
    // The limit is asked from SettingsTable here and not taken from historyLimit. The find model
    // is set again only when the cut shortened its list.
    const int limit = SettingsTable::historyLimit();
    if (findHistory.size() > limit) {
        cutTo(&findHistory, limit);
        findHistoryModel->setStringList(findHistory);
    }
    cutTo(&replaceHistory, limit);
    settings.setValue(findHistoryKey, findHistory);
    settings.setValue(replaceHistoryKey, replaceHistory);
    settings.setValue(findFavoritesKey, findFavorites);
    settings.setValue(replaceFavoritesKey, replaceFavorites);
    settings.setValue(cardFindKey, comboItems(ui->comboFind));
    settings.setValue(cardReplaceKey, comboItems(ui->comboReplace));
    ui->scopeBox->saveHistory(historyPrefix);
}

// The result tells searchNext() and searchAll() whether saveHistory() is needed. Only the texts of
// the current tab are added, and a replacement only in a replace run and when it is not empty.
bool SearchDialog::appendHistory(bool withReplace)
{
    bool changed = false;
    if (ui->tabSearch->currentWidget() != ui->tabCards) {
        if (moveToFront(&findHistory, ui->textFind->toPlainText())) {
            cutTo(&findHistory, historyLimit);
            findHistoryModel->setStringList(findHistory);
            changed = true;
        }
        const QString replacement = ui->textReplace->toPlainText();
        // moveToFront() stands last because it changes the list, which must not happen in a plain
        // find run. This list is cut to the limit in saveHistory().
        if (withReplace && !replacement.isEmpty() && moveToFront(&replaceHistory, replacement))
            changed = true;
    } else {
        changed = addComboHistory(ui->comboFind);
        if (withReplace && !ui->comboReplace->currentText().isEmpty() && addComboHistory(ui->comboReplace))
            changed = true;
    }
    if (ui->scopeBox->appendHistory())
        changed = true;
    return changed;
}

bool SearchDialog::addComboHistory(QComboBox *combo)
{
    const QString text = combo->currentText();
    // Typing leaves the current index where it was, so index 0 alone does not mean that the first
    // item's text is in the edit field.
    if (combo->currentIndex() == 0 && combo->itemText(0) == text)
        return false;
    const int found = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (found >= 0)
        combo->removeItem(found);
    // Removing the current item can change the edit field, so the text inserted here was copied
    // before. Items [x, y] with y typed become [y, x].
    combo->insertItem(0, text);
    combo->setCurrentIndex(0);
    return true;
}

// Keeps the order of the items, so that loadHistory() shows them as they were saved.
QStringList SearchDialog::comboItems(const QComboBox *combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}
