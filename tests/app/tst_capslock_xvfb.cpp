/*
 * Checks isCapsLockOn() against a lock state that the test sets itself through CapsLockSwitch. The
 * program has two roles: normally it runs the tests on xcb, and with --answer it prints its
 * platform and the answer, then ends. The last test starts the second role as a child process,
 * since a process keeps the platform its application object was built with.
 */
#include "app/capslock.h"
#include "tests/app/capslockswitch.h"

#include <QProcess>
#include <QtTest>

// Locks and unlocks Caps Lock on the test's own X server and reads it back.
class TestCapsLockX : public QObject
{
    Q_OBJECT

private:
    QScopedPointer<CapsLockSwitch> capsLock;

    void lock(bool on) { QVERIFY(capsLock->lock(on)); }

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), "xcb");
        capsLock.reset(new CapsLockSwitch);
        QVERIFY(capsLock->isOpen());
    }

    void cleanupTestCase() { capsLock.reset(); }

    void followsTheLock()
    {
        lock(true);
        QVERIFY(isCapsLockOn());
        lock(false);
        QVERIFY(!isCapsLockOn());
        lock(true);
        QVERIFY(isCapsLockOn());
    }

    // With Caps Lock locked on a reachable display, another platform still answers false.
    void otherPlatformAnswersFalse()
    {
        lock(true);
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Only the platform changes; the copied environment still names the display, so the
        // child's false comes from its platform.
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {"--answer"});
        QVERIFY(child.waitForFinished(20000));
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(child.readAllStandardOutput(), QByteArray("offscreen false\n"));
    }
};

int main(int argc, char *argv[])
{
    // Handled before QTest::qExec, which would refuse --answer as an unknown option.
    if (argc == 2 && qstrcmp(argv[1], "--answer") == 0) {
        QGuiApplication application(argc, argv);
        const QByteArray answer = QGuiApplication::platformName().toUtf8() + (isCapsLockOn() ? " true\n" : " false\n");
        fwrite(answer.constData(), 1, size_t(answer.size()), stdout);
        return 0;
    }
    QGuiApplication application(argc, argv);
    TestCapsLockX test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_capslock_xvfb.moc"
