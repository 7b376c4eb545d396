#include "core/run/hugepages.h"

#include <QFile>
#include <QProcess>
#include <QtTest>

#include <cstdio>
#include <cstdlib>

namespace {

const char reportArgument[] = "--report-huge-pages";

QString variable(const char *name)
{
    const char *value = std::getenv(name);
    return value ? QString::fromLocal8Bit(value) : QStringLiteral("(unset)");
}

// GLIBC_TUNABLES as the process image was started with it, up to its first ":" (where glibc
// ends the first tunable when it reads them).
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

bool systemGivesOnRequest()
{
    QFile mode(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    return mode.open(QIODevice::ReadOnly) && mode.readAll().contains("[madvise]");
}

} // namespace

class TestHugePages : public QObject
{
    Q_OBJECT

private slots:
    // A program that links the core starts again with glibc's malloc asked for huge pages; its
    // environment is given back as it was, and a setting of the tunable in it decides instead.
    void startsWithHugePages_data()
    {
        QTest::addColumn<bool>("set");
        QTest::addColumn<QString>("tunables");
        QTest::addColumn<bool>("restarts");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("no tunables") << false << "" << true << true;
        QTest::newRow("empty tunables") << true << "" << true << true;
        QTest::newRow("other tunables kept") << true << "glibc.malloc.mxfast=64" << true << true;
        QTest::newRow("turned off") << true << "glibc.malloc.hugetlb=0" << false << false;
        QTest::newRow("asked for") << true << "glibc.malloc.mxfast=64:glibc.malloc.hugetlb=1" << false << true;
    }

    void startsWithHugePages()
    {
        QFETCH(bool, set);
        QFETCH(QString, tunables);
        QFETCH(bool, restarts);
        QFETCH(bool, enabled);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        if (restarts)
            QSKIP("a sanitizer's allocator stands in for glibc's");
#endif
        if (restarts && !systemGivesOnRequest())
            QSKIP("the system hands out no transparent huge pages on request");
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
        const QString given = set ? tunables : QStringLiteral("(unset)");
        const QString started = restarts ? QStringLiteral("glibc.malloc.hugetlb=1") : given.section(':', 0, 0);
        QCOMPARE(report.value(0), QString("enabled=%1").arg(enabled));
        QCOMPARE(report.value(1), "tunables=" + given);
        QCOMPARE(report.value(2), QString("restart=(unset) (unset)"));
        QCOMPARE(report.value(3), "started with=" + started);
        // Its name stays the program's (as the kernel keeps it: 15 characters).
        QCOMPARE(report.value(4), "name=" + QFileInfo(QCoreApplication::applicationFilePath()).fileName().left(15));
    }
};

int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], reportArgument) == 0) {
        QFile comm(QStringLiteral("/proc/self/comm"));
        const QByteArray name = comm.open(QIODevice::ReadOnly) ? comm.readAll().trimmed() : QByteArray();
        std::printf("enabled=%d\ntunables=%s\nrestart=%s\nstarted with=%s\nname=%s\n", int(HugePages::enabled()),
                    qPrintable(variable("GLIBC_TUNABLES")),
                    qPrintable(variable("CORVALE_HUGE_PAGES_RESTART") + ' ' + variable("CORVALE_HUGE_PAGES_NAME")),
                    qPrintable(startedWith()), name.constData());
        return 0;
    }
    QCoreApplication app(argc, argv);
    TestHugePages test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hugepages.moc"
