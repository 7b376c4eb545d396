/*
 * Checks the lookups of SettingsTable against key and group names written out by hand. The getter
 * rows store one value or none through DSettings, read it through the table's typed getter and
 * then count the stored keys. The group and key rows turn a number into a Group or Key, ask for
 * its name and look that name up again with entry(), so the lists here must stand in the order of
 * those enums. Later tests compare entries() as a whole with the names the enums give, and try the
 * view toggles and dark themes.
 */
#include "core/settings/dsettings.h"
#include "core/save/filewriter.h"
#include "core/settings/settingstable.h"

#include <QSet>
#include <QtTest>

#include <functional>

// The settings table over the test's own "Corvale.ini", emptied before every test.
class TestSettingsTable : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each data row too, so the one key a getters() row stores is gone
    // before the next row counts the keys.
    void init()
    {
        DSettings settings;
        settings.clear();
        settings.sync();
    }

    void getters_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored"); // invalid: the key is missing
        QTest::addColumn<QVariant>("expected");

        // An invalid QVariant, which getters() takes as the sign to store nothing. A valid one is
        // stored even when it holds 0 or false.
        const QVariant none;
        // What a reader gets on an empty file: its own default, else 0, false or empty.
        // A missing save mode reads as the default the options dialog writes: every writer sees one mode.
        QTest::newRow("saveMode missing") << "file/saveMode" << none << QVariant(int(FileWriter::PreferSafe));
        QTest::newRow("tabStop missing") << "editor/tabStop" << none << QVariant(8);
        QTest::newRow("libraryPath missing") << "rezave/libraryPath" << none << QVariant("./libraries");
        QTest::newRow("quickFindAll missing") << "search/optQuickFindAll" << none << QVariant(true);
        QTest::newRow("encoding missing") << "file/encoding" << none << QVariant(0);
        QTest::newRow("theme missing") << "rezave/theme" << none << QVariant(0);
        QTest::newRow("mainWindowReset missing") << "mainWindowReset" << none << QVariant(false);
        QTest::newRow("pasteCardsFormat missing") << "pasteCardsFormat" << none << QVariant(0);
        QTest::newRow("pasteCardsStrict missing") << "pasteCardsStrict" << none << QVariant(false);
        QTest::newRow("tagStr missing") << "rezave/tagStr" << none << QVariant(QString());
        // Stored values win over the defaults.
        QTest::newRow("tabStop 0") << "editor/tabStop" << QVariant(0) << QVariant(0);
        // 2 differs from the default of 1, so a getter that ignored the stored value would fail
        // here.
        QTest::newRow("saveMode 2") << "file/saveMode" << QVariant(2) << QVariant(2);
        QTest::newRow("quickFindAll off") << "search/optQuickFindAll" << QVariant(false) << QVariant(false);
        QTest::newRow("historyCount missing") << "search/historyCount" << none << QVariant(1);
        // A stored 0 reads as 1, the same as a missing key, while 0 for the tab stop above is kept
        // as it is. The row with 5 shows that larger counts pass unchanged.
        QTest::newRow("historyCount 0") << "search/historyCount" << QVariant(0) << QVariant(1);
        QTest::newRow("historyCount 5") << "search/historyCount" << QVariant(5) << QVariant(5);
    }

    void getters()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(QVariant, expected);
        if (stored.isValid())
            DSettings().setValue(key, stored);
        // The getters return different types, so each is wrapped in a lambda giving a QVariant,
        // and a row can pick its getter by key. A new row in getters_data() needs its getter added
        // here.
        const QHash<QString, std::function<QVariant()>> getters {
            {"file/saveMode", [] { return QVariant(SettingsTable::saveMode()); }},
            {"editor/tabStop", [] { return QVariant(SettingsTable::tabStop()); }},
            {"rezave/libraryPath", [] { return QVariant(SettingsTable::libraryPath()); }},
            {"search/optQuickFindAll", [] { return QVariant(SettingsTable::quickFindAll()); }},
            {"file/encoding", [] { return QVariant(SettingsTable::encodingMib()); }},
            {"rezave/theme", [] { return QVariant(SettingsTable::theme()); }},
            {"mainWindowReset", [] { return QVariant(SettingsTable::mainWindowReset()); }},
            {"pasteCardsFormat", [] { return QVariant(SettingsTable::pasteCardsFormat()); }},
            {"pasteCardsStrict", [] { return QVariant(SettingsTable::pasteCardsStrict()); }},
            {"rezave/tagStr", [] { return QVariant(SettingsTable::tagString()); }},
            {"search/historyCount", [] { return QVariant(SettingsTable::historyLimit()); }},
        };
        // value() of a key that is not in the hash gives an empty std::function, and calling that
        // throws. This check turns a forgotten getter into a plain failure.
        QVERIFY(getters.contains(key));
        QCOMPARE(getters.value(key)(), expected);
        if (key == QLatin1String("file/saveMode"))
            QCOMPARE(int(FileWriter::configuredMode()), expected.toInt());
        // Reading writes nothing.
        QCOMPARE(DSettings().allKeys().size(), stored.isValid() ? 1 : 0);
    }

    // Every group's keys belong to a group entry of that name.
    void groupKeys_data()
    {
        QTest::addColumn<int>("group");
        QTest::addColumn<QString>("name");
        // The position in this list is the number cast to SettingsTable::Group in groupKeys(), so
        // the order must be that of the enum.
        const QStringList groups {"search/history", "search/favorites", "batchSearch", "crossref",  "debug",   "syntax",
                                  "consolidate",    "modify",           "templates",   "modelTree", "process", "parse"};
        // A group added to the enum but not to this list is caught here, before any row is made.
        QCOMPARE(groups.size(), SettingsTable::groupCount);
        for (int g = 0; g < groups.size(); ++g)
            QTest::newRow(qPrintable(groups.at(g))) << g << groups.at(g);
    }

    // Goes from the group to a key below it and back: for "debug" the prefix is "debug/", the key
    // "debug/someName", and entry() of that key gives the row whose own key is "debug". The name
    // below the group needs no row of its own.
    void groupKeys()
    {
        QFETCH(int, group);
        QFETCH(QString, name);
        const auto g = SettingsTable::Group(group);
        QCOMPARE(SettingsTable::groupPrefix(g), name + '/');
        const QString key = SettingsTable::groupKey(g, "someName");
        QCOMPARE(key, name + "/someName");
        const std::optional<SettingsTable::Entry> entry = SettingsTable::entry(key);
        QVERIFY2(entry && entry->group && entry->key == name, qPrintable(key));
        // Deeper keys belong to the group too; the group's name alone is its entry.
        QCOMPARE(SettingsTable::entry(key + "/deeper")->key, name);
        QCOMPARE(SettingsTable::entry(name)->key, name);
        // A group's name has to end at a slash: "debugX/someName" begins with "debug" but does not
        // belong to it.
        QVERIFY(!SettingsTable::entry(name + "X/someName"));
    }

    // Every key names its own row, whatever the row's position.
    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("name");
        // The position in this list is the number cast to SettingsTable::Key in keys(). A key put
        // into the middle of the enum must go to the same place here, or the rows after it compare
        // with the wrong names.
        const QStringList keys {
            "rezave/nastranVersion",
            "rezave/libraryPath",
            "rezave/fileFilterModel",
            "rezave/fileFilterResult",
            "rezave/recentFileCount",
            "rezave/tagStr",
            "rezave/theme",
            "rezave/checkUpdate",
            "file/saveMode",
            "file/lineEndings",
            "file/encoding",
            "file/unicodeBom",
            "file/cleanWhitespace",
            "file/ensureNewlineAtEnd",
            "editor/tabBehavior",
            "editor/tabStop",
            "view/syntaxHighlightDefault",
            "view/lineNumbersDefault",
            "view/gridLinesDefault",
            "view/formatMarksDefault",
            "view/currentLineHighlightDefault",
            "view/lineWrapDefault",
            "view/currentLineShading",
            "search/findColor",
            "search/replaceColor",
            "search/historyCount",
            "search/persistOptions",
            "search/maxLength",
            "search/resultsBuffer",
            "contents/profiles",
            "view/syntaxHighlight",
            "view/gridLines",
            "view/currentLineHighlight",
            "view/lineNumbers",
            "view/formatMarks",
            "view/lineWrap",
            "recentFileList",
            "fileBrowserDirectory",
            "mainWindowReset",
            "mainWindowGeometry",
            "mainWindowState",
            "helpWindowGeometry",
            "helpWindowState",
            "pasteCardsFormat",
            "pasteCardsStrict",
            "search/optQuickFindAll",
            "search/history",
            "search/favorites",
            "update",
            "search/optMatchCase",
            "search/optMatchWholeWords",
            "search/optIgnoreComments",
            "search/optRegularExpression",
            "search/optReverseDirection",
            "search/optWrapSearch",
            "search/optExtendSelection",
            "search/optOutputResults",
            "syntax/optIgnoreWarnings",
        };
        QCOMPARE(keys.size(), SettingsTable::keyCount);
        for (int k = 0; k < keys.size(); ++k)
            QTest::newRow(qPrintable(keys.at(k))) << k << keys.at(k);
    }

    void keys()
    {
        QFETCH(int, key);
        QFETCH(QString, name);
        QCOMPARE(SettingsTable::key(SettingsTable::Key(key)), name);
        const std::optional<SettingsTable::Entry> entry = SettingsTable::entry(name);
        QVERIFY(entry);
        // An exact row goes before a group's row: "syntax/optIgnoreWarnings" has to find itself
        // and not "syntax".
        QCOMPARE(entry->key, name);
        QVERIFY(entry->type != QMetaType::UnknownType);
        // Only the history, favourites and update groups hold keys below their own.
        const QStringList groups {"search/history", "search/favorites", "update"};
        // "search/history" is expected to be a group and "search/historyCount" a plain key,
        // although the one name begins with the other.
        QCOMPARE(entry->group, groups.contains(name));
    }

    // Every row is named by a key or a group, once.
    void everyRowIsNamed()
    {
        QSet<QString> named;
        for (int k = 0; k < SettingsTable::keyCount; ++k)
            named.insert(SettingsTable::key(SettingsTable::Key(k)));
        // A set drops duplicates, so the sizes agree only if no two keys share a name.
        QCOMPARE(named.size(), SettingsTable::keyCount);
        QSet<QString> groups;
        // The prefix ends in a slash and the row's key does not, so chopped(1) makes "debug" of
        // "debug/" before the two are compared.
        for (int g = 0; g < SettingsTable::groupCount; ++g)
            groups.insert(SettingsTable::groupPrefix(SettingsTable::Group(g)).chopped(1));
        QCOMPARE(groups.size(), SettingsTable::groupCount);
        // "search/history" and "search/favorites" are both keys and groups and count once in the
        // union. With the 58 keys and 12 groups listed in this file that makes 58 + 12 - 2 = 68
        // rows.
        named += groups;
        QSet<QString> rows;
        for (const SettingsTable::Entry &entry : SettingsTable::entries())
            rows.insert(entry.key);
        // Equal sets rule out both a row that no enum names and a name that has no row.
        QCOMPARE(rows, named);
        // The set would hide a key that has two rows, so the number of rows is compared as well.
        QCOMPARE(SettingsTable::entries().size(), rows.size());
        // A key under a group with an entry of its own is that entry.
        QCOMPARE(SettingsTable::entry("syntax/optIgnoreWarnings")->type, QMetaType::Bool);
        // This key has no row of its own and falls back to its group, unlike the one above.
        QCOMPARE(SettingsTable::entry("syntax/scopeMaxLevel")->key, QString("syntax"));
    }

    void viewToggles()
    {
        // The loop counts from the first toggle to the last, so a toggle numbered outside these
        // two would not be tested. For LineWrap the pair is "view/lineWrap" and
        // "view/lineWrapDefault".
        for (int t = SettingsTable::SyntaxHighlight; t <= SettingsTable::LineWrap; ++t) {
            const auto toggle = SettingsTable::ViewToggle(t);
            QCOMPARE(SettingsTable::viewDefaultKey(toggle), SettingsTable::viewToggleKey(toggle) + "Default");
            QVERIFY(SettingsTable::entry(SettingsTable::viewToggleKey(toggle)));
        }
        QCOMPARE(SettingsTable::viewToggleKey(SettingsTable::FormatMarks), QString("view/formatMarks"));
    }

    void darkTheme_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<bool>("dark");
        QTest::newRow("0") << 0 << false;
        // 2 and 3 lie on either side of the border: the dark themes begin at 3.
        QTest::newRow("2") << 2 << false;
        QTest::newRow("3") << 3 << true;
        QTest::newRow("4") << 4 << true;
    }

    void darkTheme()
    {
        QFETCH(int, theme);
        QFETCH(bool, dark);
        QCOMPARE(SettingsTable::isDarkTheme(theme), dark);
        // Without an argument isDarkTheme() goes by the stored theme, so the same number must give
        // the same answer both ways.
        DSettings().setValue("rezave/theme", theme);
        QCOMPARE(SettingsTable::isDarkTheme(), dark);
    }

    void entries()
    {
        const QVector<SettingsTable::Entry> entries = SettingsTable::entries();
        QSet<QString> keys;
        for (const SettingsTable::Entry &entry : entries) {
            // The key is the message, so a failure in the loop tells which row it was.
            QVERIFY2(!keys.contains(entry.key), qPrintable(entry.key));
            keys.insert(entry.key);
            QVERIFY2(!entry.readers.isEmpty(), qPrintable(entry.key));
            // Only the options dialog's pages write start-up defaults.
            QVERIFY2(entry.page != SettingsTable::NoPage || !entry.startDefault.isValid(), qPrintable(entry.key));
        }
        QVERIFY(!SettingsTable::entry("no/suchKey"));
        // Sharing its beginning with a key is not enough: "search/historyCount" is no group, so a
        // longer name finds nothing.
        QVERIFY(!SettingsTable::entry("search/historyCountX"));
        QCOMPARE(SettingsTable::entry("search/history/find")->key, QString("search/history"));
        // The default written at start and the one used for a missing key have to agree, or the
        // mode would change once the options are written.
        QCOMPARE(SettingsTable::entry("file/saveMode")->startDefault, QVariant(1));
        QCOMPARE(SettingsTable::entry("file/saveMode")->readDefault, QVariant(1));
        QCOMPARE(SettingsTable::entry("editor/tabStop")->startDefault, QVariant(8));
        // keys() works by number alone. Naming the enumerators here ties TabStop and Update
        // themselves to their strings.
        QCOMPARE(SettingsTable::key(SettingsTable::Key::TabStop), QString("editor/tabStop"));
        QCOMPARE(SettingsTable::key(SettingsTable::Key::Update), QString("update"));
        QCOMPARE(SettingsTable::viewDefaultKey(SettingsTable::LineWrap), QString("view/lineWrapDefault"));
    }
};

// The guiless main makes a QCoreApplication, so the test runs without a display. The moc file is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestSettingsTable)
#include "tst_settingstable.moc"
