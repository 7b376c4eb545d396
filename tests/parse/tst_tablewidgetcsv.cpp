#include "core/dsettings.h"
#include "parse/tablewidget.h"
#include "tablewidgetfixture.h"

#include <QAction>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {

const QStringList parseHeaders = {"Description:", "Name:", "Pattern:"};

} // namespace

class TestTableWidgetCsv : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void import_data();
    void import();
    void recentImportMenuMovesPathToTop();
    void missingHistoryCount_data();
    void missingHistoryCount();

private:
    QString writeFile(const QString &name, const QByteArray &bytes);
    QStringList storedHistory() const;

    QTemporaryDir folder;
};

void TestTableWidgetCsv::init()
{
    QFile::remove(DSettings::settingsFilePath());
}

QString TestTableWidgetCsv::writeFile(const QString &name, const QByteArray &bytes)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

QStringList TestTableWidgetCsv::storedHistory() const
{
    return DSettings().value("parse/recentImportList").toStringList();
}

void TestTableWidgetCsv::import_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("addColumns");
    QTest::addColumn<int>("keyColumn");
    QTest::addColumn<TableRows>("rows");
    QTest::addColumn<QStringList>("headers");

    QTest::newRow("quotes, commas, line feed") << QByteArray("\"a,1\",\"say \"\"hi\"\"\",\"two\nlines\"\n") << false
                                               << -1 << TableRows {{"a,1", "say \"hi\"", "two\nlines"}} << parseHeaders;
    QTest::newRow("short record padded") << QByteArray("x\n") << false << -1 << TableRows {{"x", "", ""}}
                                         << parseHeaders;
    QTest::newRow("long record cut") << QByteArray("a,b,c,d\ne,f,g,h") << false << -1
                                     << TableRows {{"a", "b", "c"}, {"e", "f", "g"}} << parseHeaders;
    QTest::newRow("long record adds a column")
        << QByteArray("a,b,c,d\ne,f\n") << true << -1 << TableRows {{"a", "b", "c", "d"}, {"e", "f", "", ""}}
        << (parseHeaders + QStringList {"Pattern 2:"});
    QTest::newRow("empty first field, no key column")
        << QByteArray(",b,c\n") << false << -1 << TableRows {{"", "b", "c"}} << parseHeaders;
    QTest::newRow("empty first field, key column 0")
        << QByteArray(",b,c\nd,e\n") << false << 0 << TableRows {{"d", "e", ""}} << parseHeaders;
    QTest::newRow("empty key field, key column 1")
        << QByteArray("a,,c\nd\ne,f\n") << false << 1 << TableRows {{"e", "f", ""}} << parseHeaders;
    QTest::newRow("empty lines and empty fields, no key column")
        << QByteArray("a,b,c\n\n,,\nd,e,f\n") << false << -1 << TableRows {{"a", "b", "c"}, {"d", "e", "f"}}
        << parseHeaders;
    QTest::newRow("empty line, key column 0")
        << QByteArray("a,b,c\n\nd,e,f\n") << false << 0 << TableRows {{"a", "b", "c"}, {"d", "e", "f"}} << parseHeaders;
    QTest::newRow("CR LF") << QByteArray("a,b,c\r\n\"d\r\ne\",f\r\n") << false << -1
                           << TableRows {{"a", "b", "c"}, {"d\ne", "f", ""}} << parseHeaders;
    QTest::newRow("UTF-8 with byte-order mark")
        << QByteArray("\xef\xbb\xbf\xc3\xa9t\xc3\xa9,b,c\n") << false << -1
        << TableRows {{QString::fromUtf8("\xc3\xa9t\xc3\xa9"), "b", "c"}} << parseHeaders;
}

void TestTableWidgetCsv::import()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, addColumns);
    QFETCH(int, keyColumn);
    QFETCH(TableRows, rows);
    QFETCH(QStringList, headers);
    const QString path = writeFile("import.csv", bytes);
    QVERIFY(!path.isEmpty());
    TableWidgetFixture table(parseHeaders, {},
                             addColumns ? TableWidget::ToolBarModes(121) : TableWidget::ToolBarModes(63));
    table.widget.setImportKeyColumn(keyColumn);
    QSignalSpy changed(&table.widget, &TableWidget::tableChanged);

    QVERIFY(table.widget.importCsv(path));

    QCOMPARE(table.rows(), rows);
    QCOMPARE(table.headers(), headers);
    QCOMPARE(changed.count(), rows.size());
    QCOMPARE(table.widget.currentRow(), rows.size() - 1);
    QVERIFY(table.action("actionExport")->isEnabled());
}

void TestTableWidgetCsv::recentImportMenuMovesPathToTop()
{
    DSettings().setValue("search/historyCount", 4);
    const QString first = writeFile("first.csv", "a\n");
    const QString second = writeFile("second.csv", "b\n");
    DSettings().setValue("parse/recentImportList", QStringList {first, second, first});
    TableWidgetFixture table(parseHeaders, {});
    table.widget.setImportHistorySetting("parse/recentImportList");
    const QList<QAction *> entries = table.importButton()->menu()->actions();
    QCOMPARE(entries.size(), 4 + 2);
    QCOMPARE(entries.at(1)->text(), QString("2: second.csv"));
    QCOMPARE(entries.at(1)->toolTip(), second);
    QVERIFY(entries.at(2)->isVisible());
    QVERIFY(!entries.at(3)->isVisible());

    entries.at(1)->trigger();
    QCOMPARE(storedHistory(), (QStringList {second, first, first}));
    QCOMPARE(table.rows(), (TableRows{{"b", "", ""}}));
    table.model.setRowCount(0);
    entries.at(1)->trigger();
    QCOMPARE(storedHistory(), (QStringList {first, second}));
    QCOMPARE(entries.at(0)->text(), QString("1: first.csv"));
    QVERIFY(!entries.at(2)->isVisible());
}

void TestTableWidgetCsv::missingHistoryCount_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::newRow("empty list") << QStringList();
    QTest::newRow("one entry") << QStringList {"/tmp/one.csv"};
}

void TestTableWidgetCsv::missingHistoryCount()
{
    QFETCH(QStringList, stored);
    DSettings().setValue("parse/recentImportList", stored);
    TableWidgetFixture table(parseHeaders, {});
    table.widget.setImportHistorySetting("parse/recentImportList");
    table.widget.updateRecentImports();

    const QList<QAction *> entries = table.importButton()->menu()->actions();
    QCOMPARE(entries.size(), 2);
    QVERIFY(entries.at(0)->isSeparator());
    QCOMPARE(entries.at(1), table.action("actionClearImportHistory"));
    QCOMPARE(entries.at(1)->isEnabled(), !stored.isEmpty());
}

QTEST_MAIN(TestTableWidgetCsv)
#include "tst_tablewidgetcsv.moc"
