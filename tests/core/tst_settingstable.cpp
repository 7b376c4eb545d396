#include "core/dsettings.h"
#include "core/safesave.h"
#include "core/settingstable.h"

#include <QSet>
#include <QtTest>

#include <functional>

// The settings table over the test's own "Corvale.ini", emptied before every test.
class TestSettingsTable : public QObject
{
    Q_OBJECT

private slots:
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

        const QVariant none;
        // What a reader gets on an empty file: its own default, else 0, false or empty.
        QTest::newRow("saveMode missing") << "file/saveMode" << none << QVariant(int(SafeSave::AlwaysSafe));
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
        QTest::newRow("saveMode 2") << "file/saveMode" << QVariant(2) << QVariant(2);
        QTest::newRow("quickFindAll off") << "search/optQuickFindAll" << QVariant(false) << QVariant(false);
        QTest::newRow("historyCount missing") << "search/historyCount" << none << QVariant(1);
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
        QVERIFY(getters.contains(key));
        QCOMPARE(getters.value(key)(), expected);
        if (key == QLatin1String("file/saveMode"))
            QCOMPARE(int(SafeSave::configuredMode()), expected.toInt());
        // Reading writes nothing.
        QCOMPARE(DSettings().allKeys().size(), stored.isValid() ? 1 : 0);
    }

    // Every group's keys belong to a group entry of that name.
    void groupKeys()
    {
        const QStringList groups {"search/history", "search/favorites", "batchSearch", "crossref",  "debug",
                                  "syntax",         "consolidate",      "modify",      "templates", "modelTree"};
        for (int g = 0; g < groups.size(); ++g) {
            const auto group = SettingsTable::Group(g);
            QCOMPARE(SettingsTable::groupPrefix(group), groups.at(g) + '/');
            const QString key = SettingsTable::groupKey(group, "someName");
            QCOMPARE(key, groups.at(g) + "/someName");
            const std::optional<SettingsTable::Entry> entry = SettingsTable::entry(key);
            QVERIFY2(entry && entry->group && entry->key == groups.at(g), qPrintable(key));
        }
    }

    void darkTheme_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<bool>("dark");
        QTest::newRow("0") << 0 << false;
        QTest::newRow("2") << 2 << false;
        QTest::newRow("3") << 3 << true;
        QTest::newRow("4") << 4 << true;
    }

    void darkTheme()
    {
        QFETCH(int, theme);
        QFETCH(bool, dark);
        QCOMPARE(SettingsTable::isDarkTheme(theme), dark);
        DSettings().setValue("rezave/theme", theme);
        QCOMPARE(SettingsTable::isDarkTheme(), dark);
    }

    void entries()
    {
        const QVector<SettingsTable::Entry> entries = SettingsTable::entries();
        QSet<QString> keys;
        for (const SettingsTable::Entry &entry : entries) {
            QVERIFY2(!keys.contains(entry.key), qPrintable(entry.key));
            keys.insert(entry.key);
            QVERIFY2(!entry.readers.isEmpty(), qPrintable(entry.key));
            // Only the options dialog's pages write start-up defaults.
            QVERIFY2(entry.page != SettingsTable::NoPage || !entry.startDefault.isValid(), qPrintable(entry.key));
        }
        QVERIFY(!SettingsTable::entry("no/suchKey"));
        QVERIFY(!SettingsTable::entry("search/historyCountX"));
        QCOMPARE(SettingsTable::entry("search/history/find")->key, QString("search/history"));
        QCOMPARE(SettingsTable::entry("file/saveMode")->startDefault, QVariant(1));
        QVERIFY(!SettingsTable::entry("file/saveMode")->readDefault.isValid());
        QCOMPARE(SettingsTable::entry("editor/tabStop")->startDefault, QVariant(8));
        QCOMPARE(SettingsTable::key(SettingsTable::Key::TabStop), QString("editor/tabStop"));
        QCOMPARE(SettingsTable::key(SettingsTable::Key::Update), QString("update"));
        QCOMPARE(SettingsTable::viewDefaultKey(SettingsTable::LineWrap), QString("view/lineWrapDefault"));
    }
};

QTEST_GUILESS_MAIN(TestSettingsTable)
#include "tst_settingstable.moc"
