#include "core/card/bulklines.h"

#include <QtTest>

// The lines of a file's bulk data that are no cards, read whole or in parts: the parts, cut at
// line starts, give the lines of the text read whole, whatever lines the cuts fall between.
class TestBulkLines : public QObject
{
    Q_OBJECT

private:
    // The line number (from 1) of each position.
    static QVector<int> lineNumbers(const QString &text, const QVector<int> &positions)
    {
        QVector<int> numbers;
        for (const int position : positions)
            numbers << text.leftRef(position).count(QLatin1Char('\n')) + 1;
        return numbers;
    }

private slots:
    void readInParts_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("bulkLine"); // the first line of the bulk data (its "BEGIN BULK" line's next), 0: none
        QTest::addColumn<QVector<int>>("partLines"); // line of each part start
        QTest::addColumn<QVector<int>>("parts"); // its part
        QTest::addColumn<QVector<int>>("replicationLines");

        const QStringList header {"SOL 101", "CEND", "BEGIN BULK"};
        QTest::newRow("parts and replications up to ENDDATA")
            << header + QStringList {"GRID,1", "=,*1",    "=2", "BEGIN SUPER=3", "GRID,1", "=", "BEGIN BULK",
                                     "GRID,9", "ENDDATA", "=",  "BEGIN SUPER=4"}
            << 4 << QVector<int> {3, 7, 10} << QVector<int> {0, 3, 0} << QVector<int> {5, 6, 9};
        QTest::newRow("ENDDATA and a replication line before BEGIN BULK")
            << QStringList {"ENDDATA", "=", "SOL 101", "BEGIN BULK SUPER=2", "GRID,1", "=2"} << 5 << QVector<int> {4}
            << QVector<int> {2} << QVector<int> {6};
        QTest::newRow("an INCLUDE file: no BEGIN BULK")
            << QStringList {"GRID,1", "=", "BEGIN SUPER 5", "GRID,2", "=,*1,,*1.,==", "ENDDATA", "=", "GRID,3"} << 0
            << QVector<int> {3} << QVector<int> {5} << QVector<int> {2, 5};
        QTest::newRow("no line break at the end")
            << header + QStringList {"GRID,1", "=,*1"} << 4 << QVector<int> {3} << QVector<int> {0} << QVector<int> {5};
        QTest::newRow("a BEGIN BULK word that is no keyword")
            << QStringList {"BEGIN BULKY", "GRID,1", "begin bulk", "=", "ENDDATA"} << 4 << QVector<int> {3}
            << QVector<int> {0} << QVector<int> {4};
    }

    void readInParts()
    {
        QFETCH(QStringList, lines);
        QFETCH(int, bulkLine);
        QFETCH(QVector<int>, partLines);
        QFETCH(QVector<int>, parts);
        QFETCH(QVector<int>, replicationLines);
        QString text = lines.join(QLatin1Char('\n'));
        if (QTest::currentDataTag() != QByteArray("no line break at the end"))
            text += QLatin1Char('\n');
        // One part, a few, one a line and more parts than lines.
        for (const int count : {1, 2, 3, 5, lines.size(), 4 * lines.size()}) {
            const BulkLines found = BulkLines::ofText(text, count);
            const QByteArray where = "in " + QByteArray::number(count) + " parts";
            QVERIFY2((bulkLine == 0 ? found.bulkStart == 0 : lineNumbers(text, {found.bulkStart}).first() == bulkLine),
                     where.constData());
            QVector<int> starts, partsFound, replications;
            for (const BulkLines::PartStart &start : found.partStarts) {
                starts << start.position;
                partsFound << start.part;
            }
            for (const BulkLines::Line &line : found.replications) {
                replications << line.position;
                QCOMPARE(text.mid(line.position, line.length),
                         text.mid(line.position).section(QLatin1Char('\n'), 0, 0)
                             + (line.position + line.length < text.size() || text.endsWith('\n') ? "\n" : ""));
            }
            QVERIFY2(lineNumbers(text, starts) == partLines, where.constData());
            QVERIFY2(partsFound == parts, where.constData());
            QVERIFY2(lineNumbers(text, replications) == replicationLines, where.constData());
        }
    }
};

QTEST_MAIN(TestBulkLines)
#include "tst_bulklines.moc"
