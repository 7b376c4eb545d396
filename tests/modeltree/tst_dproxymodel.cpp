#include "cardtablefixture.h"

#include "core/dfile.h"
#include "core/dfilefactory.h"
#include "core/dfiletree.h"
#include "core/dsettings.h"
#include "modeltree/dmodel.h"
#include "modeltree/dproxymodel.h"

#include <QtTest>

// One filter step: a pattern ("column|text") or a value list ("column=a;b", "column=" for the
// empty list, "column=;" for the list of one empty entry).
using Steps = QStringList;

class TestDProxyModel : public QObject
{
    Q_OBJECT

    ScratchFolder libraryFolder;
    ScratchFolder dir;
    QSharedPointer<DFile> root;
    DModel *model = nullptr;
    DProxyModel *proxy = nullptr;

    static void apply(DProxyModel *proxy, const QString &step)
    {
        const int column = step.left(1).toInt();
        if (step.at(1) == QLatin1Char('|')) {
            proxy->setFilterPattern(column, step.mid(2));
            return;
        }
        const QString list = step.mid(2);
        proxy->setFilterList(column, list.isEmpty() ? QStringList() : list.split(QLatin1Char(';')));
    }

private slots:
    void initTestCase()
    {
        QFile::remove(DSettings::settingsFilePath());
        CardTableFixture::loadLibrary(libraryFolder);
        QStringList cards;
        for (int id : {1, 5, 7, 12, 17, 20, 30, 70, 100, 120, 150, 200, 250, 12345})
            cards << QStringLiteral("GRID,%1").arg(id);
        cards << "CQUAD4,300,1,5,7,12,17"
              << "cquad4,301,1"
              << "CQUAD,302"
              << "CBAR,303,1,5,7"
              << "PSHELL,1"
              << "cord2r,2";
        dir.write("deck.bdf", CardTableFixture::deck(cards));
        root = DFileFactory::getFile(dir.filePath("deck.bdf"));
        model = root->fileTree()->cardModel;
        proxy = root->fileTree()->proxyModel;
        QVERIFY(CardTableFixture::load(model));
        QCOMPARE(model->rowCount(), 20);
    }

    void cleanupTestCase() { root.reset(); }

    void init()
    {
        // Every load drops the filters.
        proxy->sort(-1);
        QVERIFY(CardTableFixture::load(model));
        QCOMPARE(proxy->rowCount(), 20);
        for (int column = 0; column < 4; ++column) {
            QCOMPARE(proxy->filterPattern(column), QString());
            QCOMPARE(proxy->filterList(column), QStringList {QString()});
        }
    }

    void filters_data()
    {
        QTest::addColumn<Steps>("steps");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("ID range") << Steps {"1|100:200"}
                                  << QStringList {"GRID:100", "GRID:120", "GRID:150", "GRID:200"};
        QTest::newRow("ID list, comma and blank") << Steps {"1|5, 7"} << QStringList {"GRID:5", "GRID:7"};
        QTest::newRow("second ID list replaces the first")
            << Steps {"1|1:10", "1|20,30"} << QStringList {"GRID:20", "GRID:30"};
        QTest::newRow("ID wildcard") << Steps {"1|12*"} << QStringList {"GRID:12", "GRID:120", "GRID:12345"};
        QTest::newRow("ID whole text") << Steps {"1|7"} << QStringList {"GRID:7"};
        QTest::newRow("ID with a blank at the end") << Steps {"1|7 "} << QStringList {};
        QTest::newRow("name, any case") << Steps {"0|c*"}
                                        << QStringList {"CQUAD4:300", "CQUAD4:301", "CQUAD:0", "CBAR:303", "CORD2R:2"};
        QTest::newRow("name, one character") << Steps {"0|CQUAD?"} << QStringList {"CQUAD4:300", "CQUAD4:301"};
        QTest::newRow("type list") << Steps {"2=Element"} << QStringList {"CQUAD4:300", "CQUAD4:301", "CBAR:303"};
        QTest::newRow("list of the empty entry") << Steps {"2=Element", "2=;"} << QStringList {"*"};
        QTest::newRow("empty list") << Steps {"2="} << QStringList {};
        QTest::newRow("two columns") << Steps {"0|G*", "1|1:10"} << QStringList {"GRID:1", "GRID:5", "GRID:7"};
        QTest::newRow("invalid pattern, inactive") << Steps {"0|[G"} << QStringList {"*"};
        QTest::newRow("invalid pattern, list active") << Steps {"0=GRID", "0|[G"} << QStringList {};
        QTest::newRow("ID list kept, name through its own filter")
            << Steps {"1|1:10", "0|C*"} << QStringList {"CORD2R:2"};
        QTest::newRow("list clears the ID list") << Steps {"1|1:10", "1=;"} << QStringList {"*"};
    }

    void filters()
    {
        QFETCH(Steps, steps);
        QFETCH(QStringList, rows);
        for (const QString &step : steps)
            apply(proxy, step);
        if (rows == QStringList {"*"})
            QCOMPARE(proxy->rowCount(), 20); // everything again
        else
            QCOMPARE(CardTableFixture::rowTexts(proxy, QModelIndex()), rows);
    }

    void filterSequences_data()
    {
        // Steps that change a few rows as well as many, unsorted and sorted.
        QTest::addColumn<Steps>("steps");
        QTest::addColumn<int>("sortColumn");
        QTest::addColumn<Qt::SortOrder>("order");
        QTest::addColumn<QStringList>("rows");
        const Steps narrowWiden {"1|100:12345", "1|120:12345", "1|100:12345"};
        QTest::newRow("narrow by one, widen by one")
            << narrowWiden << -1 << Qt::AscendingOrder
            << QStringList {"GRID:100",   "GRID:120",   "GRID:150",   "GRID:200", "GRID:250",
                            "GRID:12345", "CQUAD4:300", "CQUAD4:301", "CBAR:303"};
        QTest::newRow("the same, sorted by ID descending")
            << narrowWiden << 1 << Qt::DescendingOrder
            << QStringList {"GRID:12345", "CBAR:303", "CQUAD4:301", "CQUAD4:300", "GRID:250",
                            "GRID:200",   "GRID:150", "GRID:120",   "GRID:100"};
        QTest::newRow("narrow by one") << Steps {"1|100:12345", "1|120:12345"} << -1 << Qt::AscendingOrder
                                       << QStringList {"GRID:120",   "GRID:150",   "GRID:200",   "GRID:250",
                                                       "GRID:12345", "CQUAD4:300", "CQUAD4:301", "CBAR:303"};
        QTest::newRow("types, sorted by type")
            << Steps {"2=Element;Property", "2=Element;Property;Coord"} << 2 << Qt::AscendingOrder
            << QStringList {"CORD2R:2", "CQUAD4:300", "CQUAD4:301", "CBAR:303", "PSHELL:1"};
        QTest::newRow("a few rows left out of many")
            << Steps {"2=Node;Element", "2=Node;Element;Property", "1|1:200"} << 1 << Qt::DescendingOrder
            << QStringList {"GRID:200", "GRID:150", "GRID:120", "GRID:100", "GRID:70", "GRID:30", "GRID:20",
                            "GRID:17",  "GRID:12",  "GRID:7",   "GRID:5",   "GRID:1",  "PSHELL:1"};
    }

    void filterSequences()
    {
        QFETCH(Steps, steps);
        QFETCH(int, sortColumn);
        QFETCH(Qt::SortOrder, order);
        QFETCH(QStringList, rows);
        proxy->sort(sortColumn, order);
        for (const QString &step : steps)
            apply(proxy, step);
        QCOMPARE(CardTableFixture::rowTexts(proxy, QModelIndex()), rows);
        proxy->sort(-1);
    }

    void patternShownAgain()
    {
        proxy->setFilterPattern(0, "[G");
        QCOMPARE(proxy->filterPattern(0), QStringLiteral("[G"));
        proxy->setFilterList(0, {"GRID"});
        QCOMPARE(proxy->filterPattern(0), QString());
        QCOMPARE(proxy->rowCount(), 14);
    }

    void referenceRowsKept()
    {
        const QModelIndex quad = proxy->index(14, 0);
        QCOMPARE(quad.data().toString(), QStringLiteral("CQUAD4"));
        QCOMPARE(CardTableFixture::rowTexts(proxy, quad).size(), 5);
        proxy->setFilterPattern(1, "300");
        QCOMPARE(proxy->rowCount(), 1);
        QCOMPARE(CardTableFixture::rowTexts(proxy, proxy->index(0, 0)),
                 (QStringList {"PSHELL:1", "GRID:5", "GRID:7", "GRID:12", "GRID:17"}));
    }

    void sortedAfterReset()
    {
        proxy->sort(1, Qt::DescendingOrder);
        const QStringList sorted = CardTableFixture::rowTexts(proxy, QModelIndex());
        QCOMPARE(sorted.first(), QStringLiteral("GRID:12345"));
        proxy->setFilterList(2, {"Node"});
        QCOMPARE(proxy->rowCount(), 14);
        proxy->setFilterList(2, {QString()});
        QCOMPARE(CardTableFixture::rowTexts(proxy, QModelIndex()), sorted);
        proxy->setFilterPattern(1, "1:200");
        proxy->setFilterPattern(1, "");
        QCOMPARE(CardTableFixture::rowTexts(proxy, QModelIndex()), sorted);
    }

    void sortByKeys_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QStringList>("first");
        QTest::newRow("name") << 0 << QStringList {"CBAR:303", "CORD2R:2", "CQUAD:0", "CQUAD4:300"};
        QTest::newRow("ID") << 1 << QStringList {"CQUAD:0", "GRID:1", "PSHELL:1", "CORD2R:2"};
        QTest::newRow("type") << 2 << QStringList {"CQUAD:0", "CORD2R:2", "CQUAD4:300", "CQUAD4:301"};
    }

    void sortByKeys()
    {
        QFETCH(int, column);
        QFETCH(QStringList, first);
        proxy->sort(column, Qt::AscendingOrder);
        QCOMPARE(CardTableFixture::rowTexts(proxy, QModelIndex()).mid(0, first.size()), first);
        proxy->sort(-1);
    }

    // A card shows an expander while its reference rows can still be made, and after that when it
    // has any; sorted, so that the proxy's rows are not the card table's.
    void expanders_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("before");
        QTest::addColumn<bool>("after");
        QTest::addColumn<int>("rows");
        QTest::newRow("references") << "CQUAD4:400" << true << true << 2;
        QTest::newRow("only a negative reference") << "CQUAD4:401" << true << true << 0;
        QTest::newRow("no reference field") << "GRID:5" << false << false << 0;
        QTest::newRow("unknown card") << "CQUAD:0" << false << false << 0;
    }

    void expanders()
    {
        QFETCH(QString, row);
        QFETCH(bool, before);
        QFETCH(bool, after);
        QFETCH(int, rows);
        ScratchFolder folder;
        folder.write("refs.bdf", CardTableFixture::deck({"GRID,5", "CQUAD4,400,1,5", "CQUAD4,401,-1", "CQUAD,402"}));
        const QSharedPointer<DFile> file = DFileFactory::getFile(folder.filePath("refs.bdf"));
        DProxyModel *cards = file->fileTree()->proxyModel;
        QVERIFY(CardTableFixture::load(file->fileTree()->cardModel));
        cards->sort(1, Qt::DescendingOrder);
        const int position = CardTableFixture::rowTexts(cards, QModelIndex()).indexOf(row);
        QVERIFY(position >= 0);
        const QModelIndex index = cards->index(position, 0);
        QCOMPARE(cards->hasChildren(index), before);
        if (cards->canFetchMore(index))
            cards->fetchMore(index);
        QCOMPARE(cards->hasChildren(index), after);
        QCOMPARE(cards->rowCount(index), rows);
    }

    void headerSuffix()
    {
        QSignalSpy changed(proxy, &QAbstractItemModel::headerDataChanged);
        proxy->setHeaderSuffix("   ");
        QCOMPARE(changed.count(), 1);
        QCOMPARE(proxy->headerData(1, Qt::Horizontal).toString(), QStringLiteral("ID   "));
        QCOMPARE(proxy->headerData(1, Qt::Horizontal, Qt::ToolTipRole).toString(), QStringLiteral("ID"));
        proxy->setHeaderSuffix(QString());
    }
};

QTEST_MAIN(TestDProxyModel)
#include "tst_dproxymodel.moc"
