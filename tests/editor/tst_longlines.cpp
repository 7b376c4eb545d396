#include "core/file/dfile.h"
#include "core/file/dfilefactory.h"
#include "core/settings/dsettings.h"
#include "core/text/ddocument.h"
#include "editor/editor.h"
#include "editor/linelengthlimit.h"
#include "editor/mdiarea.h"
#include "editor/mdisubwindow.h"
#include "editor/progresswidget.h"
#include "tests/support/modalanswerer.h"
#include "tests/support/scratchfolder.h"

#include <QDir>
#include <QSignalSpy>
#include <QtTest>

// Files with a line longer than the editor shows are refused, with a message that names the
// longest line, before any document is made; the limit is lowered here to a few characters.
class TestLongLines : public QObject
{
    Q_OBJECT

    ScratchFolder *dir = nullptr;
    qsizetype limitBefore = 0;

    static QString tooLong(int line, int length)
    {
        // In the user's way of writing numbers.
        const QLocale locale;
        return QString("Line %1 is %2 characters long: the editor opens lines of at most 20 characters.")
            .arg(locale.toString(line), locale.toString(length));
    }

    static QString carriageReturnsAlone()
    {
        return "\nIts lines end in carriage returns alone (CR), which the editor does not read as line ends.";
    }

    static QByteArray utf16(const QString &text)
    {
        QByteArray bytes("\xff\xfe");
        for (const QChar c : text)
            bytes += char(c.unicode() & 0xff) + QByteArray(1, char(c.unicode() >> 8));
        return bytes;
    }

private slots:
    void init()
    {
        DSettings().clear();
        dir = new ScratchFolder;
        QVERIFY(dir->isValid());
        limitBefore = LineLengthLimit::maximum;
        LineLengthLimit::maximum = 20;
    }

    void cleanup()
    {
        LineLengthLimit::maximum = limitBefore;
        delete dir;
        dir = nullptr;
    }

    void openRefusesALineOverTheLimit_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason"); // empty: the file opens

        const QByteArray twenty(20, 'x');
        QTest::newRow("lines at the limit") << "GRID    1\n" + twenty + "\n" + twenty << QString();
        QTest::newRow("one line over it") << twenty + "y\nGRID    1\n" << tooLong(1, 21);
        QTest::newRow("the longest of several") << "ab\n" + QByteArray(25, 'x') + "\n" + QByteArray(30, 'y') + "\n"
                + QByteArray(30, 'z') + "\n" << tooLong(3, 30);
        QTest::newRow("carriage returns alone")
            << QByteArray("GRID 1\rGRID 2\rGRID 3\rGRID 4\r") << tooLong(1, 24) + carriageReturnsAlone();
        QTest::newRow("CR LF lines, their CR not counted") << "ab\r\n" + twenty + "\r\n" + twenty + "y\r\n"
                                                           << tooLong(3, 21);
        // Its bytes 0x0D stand before bytes 0x00.
        QTest::newRow("UTF-16, CR LF lines") << utf16("ab\r\n" + QString(21, 'x') + "\r\n") << tooLong(2, 21);
        QTest::newRow("UTF-16, carriage returns alone")
            << utf16("GRID 1\rGRID 2\rGRID 3\rGRID 4\r") << tooLong(1, 24) + carriageReturnsAlone();
    }

    void openRefusesALineOverTheLimit()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        const QSharedPointer<DFile> file = DFileFactory::getFile(dir->write("deck.dat", bytes));
        QVERIFY(file->isText);
        ModalAnswerer answerer;
        if (!reason.isEmpty())
            answerer.press(QMessageBox::Ok);
        MdiArea area;
        QSignalSpy status(&area, &MdiArea::postStatusMessage);

        QCOMPARE(area.addFile(file), reason.isEmpty());
        QVERIFY_ANSWERED(answerer);
        QVERIFY(!area.progress->isRunning());
        if (reason.isEmpty()) {
            QCOMPARE(area.subWindowList().size(), 1);
            return;
        }
        QCOMPARE(answerer.boxes().size(), 1);
        QCOMPARE(answerer.boxes().first().text,
                 QString("Cannot open file!\n'%1'\n\n%2").arg(file->displayPath(), reason));
        QVERIFY(area.subWindowList().isEmpty());
        QVERIFY(!file->documentLoaded);
        // The text read is not kept.
        QVERIFY(!file->streamLoaded);
        QVERIFY(file->streamText.isEmpty());
        QCOMPARE(status.count(), 0);
    }

    // A new file's text, set by the program and saved nowhere, stays with the file it refuses.
    void newFileKeepsItsText()
    {
        const QSharedPointer<DFile> file = DFileFactory::getFile(dir->filePath("new.dat"), true);
        const QString text = "GRID    1\n" + QString(21, 'x');
        file->setText(text);
        ModalAnswerer answerer;
        answerer.press(QMessageBox::Ok);
        MdiArea area;

        QVERIFY(!area.addFile(file));
        QVERIFY_ANSWERED(answerer);
        QCOMPARE(answerer.boxes().first().text,
                 QString("Cannot open file!\n'%1'\n\n%2").arg(file->displayPath(), tooLong(2, 21)));
        QCOMPARE(file->text(false), text);
        QVERIFY(file->isStreamModified);
    }

    // In a batch the long file is refused and the others open: read on the pool up to ten files,
    // on the GUI thread beyond.
    void batchOpensTheOthers_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("a few files") << 3;
        QTest::newRow("more than ten") << 12;
    }

    void batchOpensTheOthers()
    {
        QFETCH(int, count);
        QStringList paths;
        for (int i = 0; i < count; ++i)
            paths << dir->write(QString("f%1.dat").arg(i), i == 1 ? QByteArray(21, 'x') : QByteArray("GRID    1\n"));
        ModalAnswerer answerer;
        answerer.press(QMessageBox::Ok);
        MdiArea area;

        QStringList opened = paths;
        opened.removeAt(1);
        QCOMPARE(area.addFiles(paths), opened);
        QVERIFY_ANSWERED(answerer);
        QCOMPARE(answerer.boxes().first().text,
                 QString("Cannot open file!\n'%1'\n\n%2").arg(QDir::toNativeSeparators(paths.at(1)), tooLong(1, 21)));
        QCOMPARE(area.subWindowList().size(), count - 1);
    }

    // A revert to a text with a line over the limit keeps the window's document, and the file its
    // line endings, encoding and its mark of a change on disk: a small file is read on the GUI
    // thread, a large one on the pool.
    void revertToALongLineKeepsTheDocument_data()
    {
        QTest::addColumn<int>("padding"); // characters of the long line
        QTest::newRow("small file") << 30;
        QTest::newRow("large file, read on the pool") << 4100000;
    }

    void revertToALongLineKeepsTheDocument()
    {
        QFETCH(int, padding);
        const QString path = dir->write("deck.dat", "GRID    1\r\nGRID    2\r\n");
        ModalAnswerer answerer;
        MdiArea area;
        QVERIFY(area.addFile(path));
        MdiSubWindow *window = area.currentSubWindow();
        const QSharedPointer<DFile> file = window->file();
        QVERIFY(file->crlf);
        dir->write("deck.dat", "\xef\xbb\xbfGRID    1\r" + QByteArray(padding, 'x') + "\r");
        QTRY_VERIFY(file->isExternallyChanged);
        const int encoding = file->encoding;
        DDocument *before = window->editor->document();
        answerer.press(QMessageBox::Ok);

        QVERIFY(!window->revert());
        QVERIFY_ANSWERED(answerer);
        QCOMPARE(answerer.boxes().size(), 1);
        QCOMPARE(answerer.boxes().first().text,
                 QString("Error reverting file 'deck.dat':\n%1").arg(tooLong(1, 9 + padding) + carriageReturnsAlone()));
        QCOMPARE(window->editor->document(), before);
        QCOMPARE(before->toPlainText(), QString("GRID    1\nGRID    2\n"));
        QVERIFY(file->isExternallyChanged);
        QVERIFY(file->crlf);
        QVERIFY(file->crlfOnDisk);
        QVERIFY(!file->hasBom);
        QCOMPARE(file->encoding, encoding);
        QVERIFY(!file->streamLoaded);
    }
};

QTEST_MAIN(TestLongLines)
#include "tst_longlines.moc"
