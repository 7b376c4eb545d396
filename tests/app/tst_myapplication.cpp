/*
 * Checks what the application does when an exception escapes an event handler. That ends the
 * process, so the test starts its own executable again as a child, which throws, answers the fatal
 * message box and prints the box's title and text. The parent compares the exit code and the
 * printed lines.
 */
#include "app/myapplication.h"
#include "tests/support/modalanswerer.h"

#include <QProcess>
#include <QtTest>

#include <new>

namespace {

// Throws from its event handler what the child's argument names.
class Thrower : public QObject
{
public:
    // The object name is set because the fatal message quotes it, and the parent looks for it
    // there.
    explicit Thrower(const QString &what) : what(what) { setObjectName("thrower"); }

    bool event(QEvent *event) override
    {
        // Just the posted user event throws; the others, such as those Qt sends by itself, go to
        // the base class.
        if (event->type() != QEvent::User)
            return QObject::event(event);
        if (what == "bad_alloc")
            throw std::bad_alloc();
        throw 7;
    }

private:
    QString what;
};

// The child process: an event handler throws; the fatal box is answered and its text printed.
int runChild(int argc, char **argv)
{
    MyApplication application(argc, argv);
    QCoreApplication::setApplicationName("Corvale");
    Thrower thrower(QString::fromLatin1(argv[2]));
    ModalAnswerer answerer;
    // The answer is prepared before the event loop starts, since the box blocks the child once it
    // is open.
    answerer.press(QMessageBox::Ok);
    // Posted and not sent, so that the handler runs inside exec and the exception passes through
    // the application's own delivery. The queue takes ownership of the event.
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    const int code = QCoreApplication::exec();
    for (const ModalAnswerer::Box &box : answerer.boxes())
        printf("%s\n%s\n", qPrintable(box.title), qPrintable(box.text));
    return code;
}

} // namespace

class TestMyApplication : public QObject
{
    Q_OBJECT

private slots:
    void exceptionEndsProgram_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("error");
        QTest::newRow("out of memory") << "bad_alloc" << 1 << "Error 'out-of-memory' sending event";
        // The thrown value is 7 but the exit code is 2: the code stands for the kind of exception,
        // not its value.
        QTest::newRow("an int") << "int" << 2 << "Error <unknown> sending event";
    }

    void exceptionEndsProgram()
    {
        QFETCH(QString, what);
        QFETCH(int, exitCode);
        QFETCH(QString, error);
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {"child", what});
        QVERIFY(child.waitForFinished(20000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), exitCode);
        const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split('\n');
        QCOMPARE(lines.size(), 3); // title, text, and the empty rest
        QCOMPARE(lines.at(0), QString("Corvale"));
        QVERIFY2(lines.at(1).startsWith("*** SYSTEM FATAL MESSAGE<br>"), qPrintable(lines.at(1)));
        // The class name appears as typeid gives it under the Itanium C++ ABI, with its length in
        // front: 6 for QEvent.
        QVERIFY2(lines.at(1).contains(error + " '6QEvent' to object 'thrower ("), qPrintable(lines.at(1)));
        QVERIFY(lines.at(1).contains("Thrower") && lines.at(1).endsWith(")'")); // the mangled class name
    }
};

// The test runs itself as the child process when its first argument is "child".
int main(int argc, char **argv)
{
    // Other argument counts or first words go on to QTest, so its usual options still work. The
    // two branches are kept apart because a process may have just one application object, and the
    // child needs MyApplication.
    if (argc == 3 && qstrcmp(argv[1], "child") == 0)
        return runChild(argc, argv);
    QApplication application(argc, argv);
    TestMyApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_myapplication.moc"
