#include "app/capslock.h"

#include <QtTest>

// Without the xcb platform no display is asked.
class TestCapsLock : public QObject
{
    Q_OBJECT

private slots:
    void offscreenAnswersFalse()
    {
        QCOMPARE(QGuiApplication::platformName(), "offscreen");
        QVERIFY(!isCapsLockOn());
    }
};

QTEST_MAIN(TestCapsLock)
#include "tst_capslock.moc"
