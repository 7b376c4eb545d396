#include "core/run/hugepages.h"

#include <QFile>
#include <QProcess>
#include <QtTest>

#include <cstdio>
#include <cstdlib>

namespace {

const char reportArgument[] = "--report-huge-pages";

// GLIBC_TUNABLES as the process image was started with it, up to its first ":".
QString startedWith()
{
    QFile environ(QStringLiteral("/proc/self/environ"));
    if (!environ.open(QIODevice::ReadOnly))
        return QStringLiteral("(unreadable)");
    for (const QByteArray &entry : environ.readAll().split('\0')) {
        if (entry.startsWith("GLIBC_TUNABLES="))
            return QString::fromLocal8Bit(entry.mid(15));
    }
    return QStringLiteral("(unset)");
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
const bool sanitized = true;
#else
const bool sanitized = false;
#endif

} // namespace

class TestHugePages : public QObject
{
    Q_OBJECT

private slots:
    // A program that links the core runs as it was started: the library neither starts it again
    // nor changes its environment. Its big blocks are advised to use huge pages only where the
    // tunable asks for them.
    void linkingChangesNothing_data()
    {
        QTest::addColumn<bool>("set");
        QTest::addColumn<QString>("tunables");
        QTest::addColumn<int>("enabled");
        QTest::newRow("no tunables") << false << "" << 0;
        QTest::newRow("other tunables") << true << "glibc.malloc.mxfast=64" << 0;
        QTest::newRow("turned off") << true << "glibc.malloc.hugetlb=0" << 0;
        QTest::newRow("asked for") << true << "glibc.malloc.mxfast=64:glibc.malloc.hugetlb=1" << 1;
    }

    void linkingChangesNothing()
    {
        QFETCH(bool, set);
        QFETCH(QString, tunables);
        QFETCH(int, enabled);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("GLIBC_TUNABLES"));
        if (set)
            environment.insert(QStringLiteral("GLIBC_TUNABLES"), tunables);
        QProcess child;
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(reportArgument)});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitCode(), 0);
        const QStringList report = QString::fromLocal8Bit(child.readAllStandardOutput()).split('\n');
        const bool expected = !sanitized && enabled > 0;
        QCOMPARE(report.value(0), QString("enabled=%1").arg(expected));
        // The environment the process image started with is the one given (glibc ends the value at
        // the first ":" as it reads the tunables): a restart with the allocator's tunable would
        // show in it.
        QCOMPARE(report.value(1), "started with=" + (set ? tunables.section(':', 0, 0) : QStringLiteral("(unset)")));
    }
};

int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], reportArgument) == 0) {
        std::printf("enabled=%d\nstarted with=%s\n", int(HugePages::enabled()), qPrintable(startedWith()));
        return 0;
    }
    QCoreApplication app(argc, argv);
    TestHugePages test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hugepages.moc"
