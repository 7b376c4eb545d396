#include "cardtablefixture.h"

#include "core/card/cardlibrary.h"
#include "core/file/dfile.h"
#include "core/file/dfilefactory.h"
#include "core/file/dfiletree.h"
#include "core/run/workpool.h"
#include "core/settings/dsettings.h"
#include "modeltree/cardtable.h"
#include "modeltree/cardtableload.h"
#include "modeltree/dmodel.h"
#include "tests/support/addressspace.h"

#include <QApplication>
#include <QProcess>
#include <QtTest>

#include <cstdio>

namespace {

// Five ranges of 1,000,000 scalar points: 134 bytes that the card index makes 5,000,000 records.
QByteArray spointFile()
{
    QByteArray text;
    for (int range = 0; range < 5; ++range)
        text += "SPOINT," + QByteArray::number(range * 1000000 + 1) + ",THRU,"
            + QByteArray::number((range + 1) * 1000000) + '\n';
    return text;
}

// The shipped library, which reads SPOINT ranges.
bool loadShippedLibrary()
{
    {
        DSettings settings;
        settings.setValue("rezave/libraryPath", "./libraries");
        settings.setValue("rezave/nastranVersion", "NX Nastran 10");
    }
    CardLibrary::rescanFolder();
    return CardLibrary::load();
}

// The child: with a pool of the width given, under the address-space limit given (MiB), loads the
// card table of the model file given with the shipped library and writes its rows and stop
// reason; then deletes the model and says so.
int runChild(const char *modelPath, const char *mebibytes, const char *poolWidth)
{
    WorkPool::global().setWidth(QByteArray(poolWidth).toInt());
    // A limit of 0 MiB: once started, the process has room for little more than it holds, and
    // none for a thread's stack.
    const bool tight = QByteArray(mebibytes).toLongLong() == 0;
    if (!tight && !limitAddressSpace(QByteArray(mebibytes).toLongLong() << 20))
        return 3;
    int argc = 1;
    char name[] = "child";
    char *argv[] = {name, nullptr};
    QApplication application(argc, argv);
    if (!loadShippedLibrary())
        return 4;
    if (tight && !limitAddressSpace(addressSpaceInUse() + (4 << 20)))
        return 3;
    QSharedPointer<DFile> model = DFileFactory::getFile(QString::fromLocal8Bit(modelPath));
    DModel *table = model->fileTree()->cardModel;
    table->loadModel(0);
    if (!QTest::qWaitFor([table] { return !table->isLoading(); }, 200000))
        return 5;
    std::printf("rows %d\nreason %s\n", table->rowCount(), qPrintable(table->stopReason()));
    model.reset();
    std::printf("deleted\n");
    return 0;
}

} // namespace

// A model whose records pass the card table's bound many times over, loaded in a child process
// under an address-space limit: with room for the bound the table holds the files up to it, with
// too little it holds what fitted; either way it says where it stopped, and the process lives.
class TestCardTableMemory : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(loadShippedLibrary()); }

    // Files of a few cards with large ID ranges are read only while their ranges fit beside the
    // records read: of eight files of 1,000,000 records under a bound of 2,000,000, the load holds
    // the two that fit and the one that passes the bound, not all that it could read at once.
    void rangesReadInTurn()
    {
        ScratchFolder folder;
        QVector<QSharedPointer<DFile>> files;
        for (int i = 0; i < 8; ++i)
            files.append(DFileFactory::getFile(folder.write(QString("r%1.bdf").arg(i), "SPOINT,1,THRU,1000000\n")));
        CardTableLoad load(files, files.first().data(), 2000000, nullptr);
        load.start();
        QVERIFY(QTest::qWaitFor([&load] { return load.future().isFinished(); }, 200000));
        QCOMPARE(load.stop(), CardTableLoad::AtBound);
        QCOMPARE(load.stopFile(), files.at(2)->displayPath());
        QCOMPARE(load.takeTable()->rowCount(), 2000000);
        QVERIFY2(load.mostRecordsHeld() <= 3000000, qPrintable(QString::number(load.mostRecordsHeld())));
    }

    void includedSixtyTimes_data()
    {
        QTest::addColumn<int>("mebibytes");
        QTest::addColumn<int>("poolWidth");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("file");
        // Four inclusions fill the bound: the table and the one card index take about 2 GiB. The
        // pool's width is fixed: each of its threads takes address space of its own.
        QTest::newRow("room for the bound") << 4096 << 4 << "passes the bound of 20,000,000 card records"
                                            << "spoints.bdf";
        QTest::newRow("too little memory") << 1024 << 2 << "There is not enough memory for the cards of the file"
                                           << "spoints.bdf";
        // A pool that cannot make a single thread: the walk and the load end all the same.
        QTest::newRow("no thread") << 4096 << 0 << "There is no thread to read the cards of the file"
                                   << "main.bdf";
        QTest::newRow("threads cannot be made") << 0 << 4 << "There is no thread to read the cards of the file"
                                                << "main.bdf";
    }

    void includedSixtyTimes()
    {
#ifdef CORVALE_SANITIZED
        QSKIP("An address-space limit leaves the address sanitizer no room for its shadow memory.");
#endif
        QFETCH(int, mebibytes);
        QFETCH(int, poolWidth);
        QFETCH(QString, reason);
        QFETCH(QString, file);
        ScratchFolder folder;
        const QByteArray spoints = spointFile();
        QCOMPARE(spoints.size(), 134);
        folder.write("spoints.bdf", spoints);
        QByteArray main = "BEGIN BULK\n";
        for (int i = 0; i < 60; ++i)
            main += "INCLUDE 'spoints.bdf'\n";
        const QString modelPath = folder.write("main.bdf", main);

        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {"child", modelPath, QString::number(mebibytes), QString::number(poolWidth)});
        QVERIFY(child.waitForFinished(240000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        const QString output = QString::fromLocal8Bit(child.readAllStandardOutput());
        QVERIFY2(child.exitCode() == 0, qPrintable(output));
        const int rows = output.section('\n', 0, 0).section(' ', 1).toInt();
        const QString stopReason = output.section('\n', 1, 1);
        QVERIFY2(stopReason.contains(reason)
                     && stopReason.contains(QDir::toNativeSeparators(folder.path() + '/' + file)),
                 qPrintable(output));
        QCOMPARE(output.section('\n', 2, 2), QStringLiteral("deleted"));
        if (poolWidth == 0 || mebibytes == 0)
            QCOMPARE(rows, 0);
        else if (mebibytes == 4096)
            QCOMPARE(rows, int(DModel::maximumRecords));
        else
            QVERIFY2(rows < DModel::maximumRecords && rows % 5000000 == 0, qPrintable(output));
    }
};

// The test runs itself as the child process when its first argument is "child".
int main(int argc, char **argv)
{
    if (argc == 5 && qstrcmp(argv[1], "child") == 0)
        return runChild(argv[2], argv[3], argv[4]);
    QApplication application(argc, argv);
    TestCardTableMemory test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_cardtablememory.moc"
