/*
 * Tests column copy and paste through the system clipboard. Each test copies field 4 with a ruler
 * double-click, then pastes with real key events and compares lines and line counts. For a foreign
 * clipboard owner the executable starts itself again in a helper mode, which main picks before any
 * test runs.
 */
#include "editor/headerarea.h"
#include "mainwindowfixture.h"

#include <QApplication>
#include <QClipboard>
#include <QProcess>
#include <QTextStream>
#include <QTimer>
#include <QtTest>

namespace {

// Fields are 8 characters wide and each line is 42 long: "1." starts field 4 at column 24, and
// "3." ends the line.
const QByteArray grids = "GRID    1               1.      2.      3.\n"
                         "GRID    2               4.      5.      6.\n"
                         "GRID    3               7.      8.      9.\n";

// Double-clicks the ruler in the middle of a field (1 to 10).
void doubleClickField(Editor *editor, int field)
{
    const int left = editor->cursorRect(QTextCursor(editor->document())).left() + 1;
    // For field 4 this is 3 * 8 + 4 = 28 character widths from the text's left edge, the middle of
    // columns 24 to 31.
    const int x = left + (field - 1) * 8 * editor->charWidth + 4 * editor->charWidth;
    QTest::mouseDClick(editor->headerArea, Qt::LeftButton, Qt::NoModifier, QPoint(x, 3));
}

void clickLineEnd(Editor *editor, int line)
{
    QTextCursor cursor(editor->document()->findBlockByNumber(line));
    cursor.movePosition(QTextCursor::EndOfBlock);
    const QRect rect = editor->cursorRect(cursor);
    // Two pixels right of the caret position, so the click lands past the last character and the
    // cursor goes to the line end.
    QTest::mouseClick(editor->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center() + QPoint(2, 0));
}

QString lineText(Editor *editor, int line)
{
    return editor->document()->findBlockByNumber(line).text();
}

// The helper mode of this executable: another X client that owns the clipboard for a while.
int ownClipboard(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    QGuiApplication::clipboard()->setText(QString::fromLatin1(argv[2]));
    // endl flushes the word at once; the parent waits for it before it looks at the clipboard.
    QTextStream(stdout) << "ready" << Qt::endl;
    // Under X the owner serves the clipboard data itself, so it must keep running. The limit ends
    // it after 30 seconds if nobody kills it.
    QTimer::singleShot(30000, &application, &QCoreApplication::quit);
    return application.exec();
}

} // namespace

// A column copied with the ruler and pasted as a column, in the same file and in another one, and
// forgotten when another program changes the clipboard; with the real X clipboard.
class TestMainWindowColumns : public QObject
{
    Q_OBJECT

private:
    MainWindowFixture fixture;

    // Opens the deck and a second file, copies field 4 of the deck with the ruler and Ctrl+C.
    Editor *copyField4(Editor **other)
    {
        // Returns null on failure because QVERIFY cannot be used in a function that returns a
        // value; callers check the result. The deck is opened last and so is the current editor
        // afterwards.
        fixture.show();
        if (!fixture.open(QStringLiteral("short.bdf"), "GRID    7\nGRID    8\nGRID    9\n"))
            return nullptr;
        *other = fixture.editor();
        if (!fixture.open(QStringLiteral("deck.bdf"), grids))
            return nullptr;
        Editor *editor = fixture.editor();
        editor->setFocus();
        doubleClickField(editor, 4);
        QTest::keySequence(editor, QKeySequence(QStringLiteral("Ctrl+C")));
        return editor;
    }

private slots:
    void initTestCase() { MainWindowFixture::nameApplication(); }

    void init() { MainWindowFixture::resetSettings(); }

    void cleanup() { fixture.close(); }

    void pasteInTheSameFile()
    {
        Editor *other = nullptr;
        Editor *editor = copyField4(&other);
        QVERIFY(editor);
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("1.      \n4.      \n7.      \n"));
        QCOMPARE(fixture.window->columnCopyWidth, 8);
        // A column paste fills existing lines, so the count must not change.
        const int lines = editor->blockCount();

        clickLineEnd(editor, 0);
        QTest::keySequence(editor, QKeySequence(QStringLiteral("Ctrl+V")));
        QCOMPARE(editor->blockCount(), lines);
        // The deck's lines were 42 characters long, so whatever follows column 42 was pasted.
        QCOMPARE(lineText(editor, 0).mid(42).trimmed(), QStringLiteral("1."));
        QCOMPARE(lineText(editor, 1).mid(42).trimmed(), QStringLiteral("4."));
        QCOMPARE(lineText(editor, 2).mid(42).trimmed(), QStringLiteral("7."));
    }

    void pasteInAnotherFile()
    {
        Editor *other = nullptr;
        Editor *editor = copyField4(&other);
        QVERIFY(editor);
        QTRY_COMPARE(fixture.window->columnCopyWidth, 8);

        fixture.window->mdiArea->setActiveSubWindow(fixture.window->mdiArea->subWindowList().first());
        QCOMPARE(fixture.editor(), other);
        // The width has to reach the editor that becomes active, or the paste there would be a
        // plain one.
        QCOMPARE(other->columnCopyWidth, 8);
        const int lines = other->blockCount();
        other->setFocus();
        clickLineEnd(other, 0);
        QTest::keySequence(other, QKeySequence(QStringLiteral("Ctrl+V")));
        QCOMPARE(other->blockCount(), lines);
        // "GRID    7" is 9 characters long and takes the 8 copied ones directly behind it, padding
        // included.
        QCOMPARE(lineText(other, 0), QStringLiteral("GRID    71.      "));
        QCOMPARE(lineText(other, 1), QStringLiteral("GRID    84.      "));
        QCOMPARE(lineText(other, 2), QStringLiteral("GRID    97.      "));
    }

    void anotherProgramsCopyPastesPlainly()
    {
        Editor *other = nullptr;
        Editor *editor = copyField4(&other);
        QVERIFY(editor);
        QTRY_COMPARE(fixture.window->columnCopyWidth, 8);

        QProcess owner;
        owner.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--own-clipboard"), "A\nB\n"});
        QVERIFY(owner.waitForReadyRead(10000));
        // The change arrives as an event from the X server, hence the retry; a width of 0 means no
        // column is remembered.
        QTRY_COMPARE(fixture.window->columnCopyWidth, 0);
        QCOMPARE(editor->columnCopyWidth, 0);

        const int lines = editor->blockCount();
        clickLineEnd(editor, 0);
        QTest::keySequence(editor, QKeySequence(QStringLiteral("Ctrl+V")));
        // Pasted as plain text, "A\nB\n" brings two line breaks and so two more lines; as a column
        // it would have added none.
        QCOMPARE(editor->blockCount(), lines + 2);
        QCOMPARE(lineText(editor, 0).mid(42), QStringLiteral("A"));
        owner.kill();
        owner.waitForFinished();
    }
};

int main(int argc, char **argv)
{
    // Decided before QApplication exists, since a process may hold only one application object and
    // the helper creates its own.
    if (argc > 2 && QByteArray(argv[1]) == "--own-clipboard")
        return ownClipboard(argc, argv);
    QApplication application(argc, argv);
    TestMainWindowColumns test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindowcolumns_xvfb.moc"
