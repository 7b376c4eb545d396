/*
 * Drives a SearchDialog through its text boxes, combo boxes and menus and compares the dialog's
 * own lists, the models and menus shown from them, and the lists in the settings. The helper run()
 * goes the way of a search without searching: it fills the boxes, lets the dialog take the texts
 * and saves on a change. Area and dialog are made anew for each test over cleared settings,
 * because a new dialog loads its lists from there. Tests of what persists make a second dialog
 * over the same settings.
 */
#include "core/settings/dsettings.h"
#include "editor/mdiarea.h"
#include "search/searchdialog.h"
#include "tests/support/modalanswerer.h"
#include "ui_searchdialog.h"

#include <QMenu>
#include <QSignalSpy>
#include <QStringListModel>
#include <QtTest>

#include <memory>

// The histories and favourites of the find and replace dialog, over a settings file with a limit of 3.
class TestSearchHistory : public QObject
{
    Q_OBJECT

    static QStringList stored(const QString &key) { return DSettings().value(key).toStringList(); }

    // The dialog's text run: the texts go in, the history takes them, and a change is saved.
    static bool run(SearchDialog &dialog, const QString &find, const QString &replace = QString(),
                    bool withReplace = false)
    {
        dialog.ui->textFind->setPlainText(find);
        dialog.ui->textReplace->setPlainText(replace);
        const bool changed = dialog.appendHistory(withReplace);
        // Saving depends on the result, so a test can remove a stored list and see from its
        // absence that an unchanged history was not written.
        if (changed)
            dialog.saveHistory();
        return changed;
    }

    // The visible item actions of a menu (the entries before its separator or after it).
    static QList<QAction *> entries(QMenu *menu)
    {
        QList<QAction *> items;
        for (QAction *action : menu->actions()) {
            // The form's own actions, such as actionClearHistory, are told from the entries by
            // their object name. The disabled "[Empty]" line passes the filter and counts as one
            // entry.
            if (action->isVisible() && !action->isSeparator() && !action->objectName().startsWith("action"))
                items << action;
        }
        return items;
    }

    // The dialog holds a plain pointer to the area, so the area is declared first and is destroyed
    // last.
    std::unique_ptr<MdiArea> area;
    std::unique_ptr<SearchDialog> dialog;

    void makeDialog()
    {
        // The old dialog goes before the new one is built; assignment alone would construct the
        // second while the first still lives.
        dialog.reset();
        dialog = std::make_unique<SearchDialog>(area.get(), nullptr);
    }

private slots:
    void init()
    {
        DSettings settings;
        settings.clear();
        // Written before makeDialog(), as the cuts expected in the tests follow from this limit.
        settings.setValue(QStringLiteral("search/historyCount"), 3);
        settings.setValue(QStringLiteral("search/maxLength"), 2047);
        settings.sync();
        area = std::make_unique<MdiArea>();
        makeDialog();
    }

    void cleanup()
    {
        // Same order as in makeDialog(): the dialog must not outlive the area it points to.
        dialog.reset();
        area.reset();
    }

    void textHistories()
    {
        QVERIFY(run(*dialog, "a", "x", true));
        QCOMPARE(stored("search/history/find"), QStringList({"a"}));
        QCOMPARE(stored("search/history/replace"), QStringList({"x"}));

        // The same text again adds nothing and saves nothing.
        DSettings().remove(QStringLiteral("search/history/find"));
        QVERIFY(!run(*dialog, "a", "x", true));
        // The key was removed just before, so a save would have brought the list back.
        QVERIFY(stored("search/history/find").isEmpty());

        QVERIFY(run(*dialog, "b"));
        QVERIFY(run(*dialog, "a"));
        // A known text moves to the front and is not doubled: [a] becomes [b, a], then [a, b].
        QCOMPARE(dialog->findHistory, QStringList({"a", "b"}));
        QCOMPARE(dialog->findHistoryModel->stringList(), QStringList({"a", "b"}));

        run(*dialog, "c");
        run(*dialog, "d");
        // Adding c and d gives [d, c, a, b]; the limit of 3 drops b, the one used longest ago.
        QCOMPARE(dialog->findHistory, QStringList({"d", "c", "a"}));

        // An empty replace text never enters; the replace history is cut when saved.
        run(*dialog, "d", "", true);
        QCOMPARE(dialog->replaceHistory, QStringList({"x"}));
        for (const char *text : {"y", "z", "w"})
            run(*dialog, "e", text, true);
        // With x from the start the history runs to [w, z, y, x], and the save keeps the first
        // three.
        QCOMPARE(stored("search/history/replace"), QStringList({"w", "z", "y"}));

        // Find and Tag runs add only the find text.
        run(*dialog, "f", "v", false);
        QVERIFY(!dialog->replaceHistory.contains("v"));
    }

    void cardHistories()
    {
        Ui::SearchDialog *ui = dialog->ui;
        // The current tab decides where appendHistory() reads: here the two combo boxes, in run()
        // the text boxes.
        ui->tabSearch->setCurrentWidget(ui->tabCards);
        for (const char *text : {"1", "2", "1"}) {
            ui->comboFind->setEditText(text);
            ui->comboReplace->setEditText(QStringLiteral("r") + text);
            // The third round also counts as a change, since it moves "1" from second place to the
            // front.
            QVERIFY(dialog->appendHistory(true));
        }
        QCOMPARE(SearchDialog::comboItems(ui->comboFind), QStringList({"1", "2"}));
        QCOMPARE(SearchDialog::comboItems(ui->comboReplace), QStringList({"r1", "r2"}));
        // "1" and "r1" are already in front, so nothing changes.
        QVERIFY(!dialog->appendHistory(true));
        dialog->saveHistory();
        QCOMPARE(stored("search/history/cardFind"), QStringList({"1", "2"}));
        for (const char *text : {"3", "4"}) {
            ui->comboFind->setEditText(text);
            dialog->appendHistory(false);
        }
        // Before the cut the items are 4, 3, 1, 2. These two texts are not saved, which the new
        // dialog below shows by loading 1 and 2.
        QCOMPARE(SearchDialog::comboItems(ui->comboFind), QStringList({"4", "3", "1"}));

        makeDialog();
        QCOMPARE(SearchDialog::comboItems(dialog->ui->comboFind), QStringList({"1", "2"}));
        // A QComboBox selects the first item it is given when it was empty, so a loaded history
        // must not leave its newest text in the field.
        QVERIFY(dialog->ui->comboFind->currentText().isEmpty());
    }

    void menus()
    {
        Ui::SearchDialog *ui = dialog->ui;
        dialog->show();
        ui->pbFindHistory->click();
        // The menu is reached through an action placed in it. The same pointer serves for the
        // replace button below, as both buttons fill one menu.
        QMenu *history = qobject_cast<QMenu *>(ui->actionClearHistory->associatedWidgets().value(0));
        QVERIFY(history);
        QList<QAction *> shown = entries(history);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first()->text(), QString("[Empty]"));
        QVERIFY(!shown.first()->isEnabled());
        QVERIFY(!ui->actionClearHistory->isEnabled());
        history->close();

        // 304 characters: too long for a menu line, so the label ends in an ellipsis while the
        // tool tip and the triggered text stay whole.
        const QString longText = QString(300, QLatin1Char('w')) + QStringLiteral(" end");
        run(*dialog, longText);
        run(*dialog, "short");
        ui->textFind->clear();
        ui->pbFindHistory->click();
        shown = entries(history);
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.at(0)->text(), QString("short"));
        QVERIFY(shown.at(1)->text().endsWith(QChar(0x2026)));
        QCOMPARE(shown.at(1)->toolTip(), longText);
        QVERIFY(ui->actionClearHistory->isEnabled());
        shown.at(1)->trigger();
        QCOMPARE(ui->textFind->toPlainText(), longText);
        history->close();

        // The replace button offers the replace history and fills the replace box.
        run(*dialog, "f", "rep", true);
        ui->pbReplaceHistory->click();
        shown = entries(history);
        // The find history holds three texts by now, so a single entry shows that the menu was
        // filled again from the other list.
        QCOMPARE(shown.size(), 1);
        shown.first()->trigger();
        QCOMPARE(ui->textReplace->toPlainText(), QString("rep"));
        history->close();
    }

    void favorites()
    {
        Ui::SearchDialog *ui = dialog->ui;
        dialog->show();
        ui->pbFindFavorites->click();
        QVERIFY(!ui->actionAddFavorite->isEnabled());
        QVERIFY(!ui->actionRemoveFavorite->isEnabled());
        QMenu *menu = qobject_cast<QMenu *>(ui->actionAddFavorite->associatedWidgets().value(0));
        QCOMPARE(entries(menu).first()->text(), QString("[Empty]"));
        menu->close();

        for (const char *text : {"one", "two", "three"}) {
            ui->textFind->setPlainText(text);
            // The menu is opened anew for each text, as its actions are enabled for what the box
            // holds at that moment.
            ui->pbFindFavorites->click();
            QVERIFY(ui->actionAddFavorite->isEnabled());
            ui->actionAddFavorite->trigger();
            menu->close();
        }
        // Favourites keep the order in which they were added, unlike the histories with the newest
        // in front.
        QCOMPARE(dialog->findFavorites, QStringList({"one", "two", "three"}));
        QCOMPARE(stored("search/favorites/find"), QStringList({"one", "two", "three"}));

        ModalAnswerer answerer;
        // The answer is queued before the trigger, which does not return until the box is closed.
        answerer.press(QMessageBox::Ok);
        ui->textFind->setPlainText("two");
        ui->pbFindFavorites->click();
        ui->actionAddFavorite->trigger();
        QVERIFY_ANSWERED(answerer);
        QCOMPARE(answerer.boxes().at(0).text, QString("Find text already exists in favorites"));
        QCOMPARE(dialog->findFavorites.count("two"), 1);
        QCOMPARE(entries(menu).size(), 3);
        menu->close();

        // Both buttons share the add and remove actions, so the button clicked last decides the
        // list. The find box still holds "two", which is therefore the favourite removed.
        ui->textReplace->setPlainText("rep");
        ui->pbReplaceFavorites->click();
        ui->actionAddFavorite->trigger();
        menu->close();
        ui->pbFindFavorites->click();
        ui->actionRemoveFavorite->trigger();
        menu->close();

        // Written at once, without a run.
        makeDialog();
        QCOMPARE(dialog->findFavorites, QStringList({"one", "three"}));
        QCOMPARE(dialog->replaceFavorites, QStringList({"rep"}));
    }

    void clearHistoryPersists()
    {
        run(*dialog, "a");
        run(*dialog, "b");
        dialog->show();
        dialog->ui->pbFindHistory->click();
        ModalAnswerer answerer;
        answerer.press(QMessageBox::Ok);
        dialog->ui->actionClearHistory->trigger();
        QVERIFY_ANSWERED(answerer);
        QCOMPARE(answerer.boxes().at(0).text, QString("OK to clear the search history?"));
        QCOMPARE(answerer.boxes().at(0).defaultButton, QString("OK"));
        QVERIFY(dialog->findHistory.isEmpty());
        QVERIFY(dialog->findHistoryModel->stringList().isEmpty());

        makeDialog();
        QVERIFY(dialog->findHistory.isEmpty());
    }

    void saveWithoutLimitKeepsLists()
    {
        run(*dialog, "a");
        run(*dialog, "b", "x", true);
        DSettings().remove(QStringLiteral("search/historyCount"));
        dialog->saveHistory();
        // Without the key the save keeps the newest text: [b, a] is stored as [b], neither emptied
        // nor uncut.
        QCOMPARE(stored("search/history/find"), QStringList({"b"}));
        QCOMPARE(stored("search/history/replace"), QStringList({"x"}));
    }

    void optionsDialogClears()
    {
        run(*dialog, "a");
        dialog->ui->textFind->setPlainText("fav");
        dialog->findFavorites << "fav";
        DSettings().remove(QStringLiteral("search/history"));
        // No answer is queued here: called directly, the two clear methods ask nothing.
        dialog->clearHistory();
        QVERIFY(dialog->findHistory.isEmpty());
        dialog->clearFavorites();
        QVERIFY(dialog->findFavorites.isEmpty());
    }

    void reloadCutsToNewLimit()
    {
        for (const char *text : {"a", "b", "c"})
            run(*dialog, text);
        DSettings().setValue(QStringLiteral("search/historyCount"), 2);
        dialog->reloadSettings();
        // The history is [c, b, a] before the reload, so the oldest text goes.
        QCOMPARE(dialog->findHistory, QStringList({"c", "b"}));
        QCOMPARE(dialog->ui->comboFind->maxCount(), 2);
    }
};

QTEST_MAIN(TestSearchHistory)
#include "tst_searchhistory.moc"
