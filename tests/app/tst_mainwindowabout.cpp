/*
 * Exercises a real main window through its menu actions and checks what appears: the options
 * dialog, the About and Support boxes, and the tool output dock. Qt Test runs init before and
 * cleanup after each test function, so every test starts from reset settings and shares one
 * fixture that owns the window. Modal boxes are answered by a handler set up before the action is
 * triggered, and rich text is checked through its link targets as well as its wording.
 */
#include "app/optionsdialog.h"
#include "editor/output.h"
#include "mainwindowfixture.h"
#include "search/searchdialog.h"
#include "tests/support/modalanswerer.h"

#include <QDockWidget>
#include <QRegularExpression>
#include <QTabBar>
#include <QUrl>
#include <QUrlQuery>
#include <QtTest>

#include <functional>

namespace {

// Global because a Qt message handler is a plain function pointer and cannot carry state of its
// own.
QStringList warnings;

void recordWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtWarningMsg)
        warnings << message;
}

// The link targets of a rich text, in order.
QStringList hrefs(const QString &text)
{
    QStringList found;
    QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("href=\"([^\"]*)\"")).globalMatch(text);
    // Attribute values are HTML-escaped, so "a?x=1&amp;y=2" comes back as "a?x=1&y=2" and can be
    // parsed as a URL.
    while (it.hasNext())
        found << it.next().captured(1).replace(QLatin1String("&amp;"), QLatin1String("&"));
    return found;
}

// Runs a function when the watched widget is about to show.
class ShowWatch : public QObject
{
public:
    ShowWatch(QWidget *widget, std::function<void()> onShow) : onShow(std::move(onShow))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // An event filter runs before the widget handles the event itself, so onShow sees the
        // state of other widgets at that moment, not after the dialog is up.
        if (event->type() == QEvent::Show)
            onShow();
        // Returning false passes the event on; true would swallow it.
        return false;
    }

private:
    std::function<void()> onShow;
};

} // namespace

// Options, About and Support from the main window, its tool output dock, and its form slots.
class TestMainWindowAbout : public QObject
{
    Q_OBJECT

private:
    MainWindowFixture fixture;

private slots:
    void initTestCase() { MainWindowFixture::nameApplication(); }

    void init() { MainWindowFixture::resetSettings(); }

    // Runs even when a QVERIFY has left the test early, and also after aboutText, which creates no
    // window.
    void cleanup() { fixture.close(); }

    // Every slot named after a form object finds its signal: a renamed action is caught here.
    void formSlotsFindTheirSignals()
    {
        warnings.clear();
        // The handler replaces the default one only while the window is constructed, since
        // connectSlotsByName reports an on_object_signal slot without a match as a warning at that
        // time. The previous handler goes back before any check, so later messages are printed as
        // usual.
        const QtMessageHandler previous = qInstallMessageHandler(recordWarnings);
        fixture.window = std::make_unique<MainWindow>();
        qInstallMessageHandler(previous);
        const QStringList unmatched = warnings.filter(QStringLiteral("connectSlotsByName"));
        QVERIFY2(unmatched.isEmpty(), qPrintable(unmatched.join(QLatin1Char('\n'))));
    }

    // Options closes a shown search dialog before the options appear.
    void options()
    {
        fixture.show();
        QVERIFY(!fixture.window->options->isVisible());
        SearchDialog *search = fixture.window->searchDialog;
        fixture.action("actionSearchFind")->trigger();
        QVERIFY(search->isVisible());
        // Starts as true so that the test also fails if the Show event never reaches the watch. It
        // is declared before the watch, whose callback holds a reference to it.
        bool searchShownWithOptions = true;
        ShowWatch watch(fixture.window->options, [&] { searchShownWithOptions = search->isVisible(); });
        fixture.action("actionToolsOptions")->trigger();
        QVERIFY(fixture.window->options->isVisible());
        QVERIFY(!searchShownWithOptions);
        QVERIFY(!search->isVisible());
        QVERIFY(!fixture.action("actionSearchFind")->isChecked());
    }

    void aboutText_data()
    {
        QTest::addColumn<QString>("runtime");
        QTest::addColumn<bool>("warning");
        // The first row passes the version the test was built with, so no warning is due; the
        // second passes a different one and must produce it.
        QTest::newRow("the build's Qt") << QStringLiteral(QT_VERSION_STR) << false;
        QTest::newRow("another Qt") << "5.0.1" << true;
    }

    void aboutText()
    {
        QFETCH(QString, runtime);
        QFETCH(bool, warning);

        const QString text = MainWindow::aboutText(runtime);
        // On a 64-bit build this gives "Version: 1.2.1 (64 bit) ", with the trailing space being
        // part of the expected text.
        const QString version = QStringLiteral("Version: 1.2.1 (%1 bit) ").arg(QSysInfo::WordSize);
        QVERIFY(text.startsWith(QStringLiteral("<big><b>Corvale - A Text Editor for Nastran</big></b><br>") + version
                                + QStringLiteral("<br><br>For more information go to ")));
        QVERIFY(text.contains(QStringLiteral(">corvale.example</a><br><br>")));
        const QString redLine = QStringLiteral("<font color=red>WARNING: Runtime Qt version %1 differs to version "
                                               "Corvale was compiled against.</font><br>")
                                    .arg(runtime);
        // Comparing with the flag checks both directions: the red line must be there for "5.0.1"
        // and absent for the matching version. The second comparison also rules out a warning in
        // any other wording.
        QCOMPARE(text.contains(redLine), warning);
        QCOMPARE(text.contains(QStringLiteral("WARNING")), warning);
        QVERIFY(text.contains(QStringLiteral(QT_VERSION_STR)));
        QVERIFY(text.contains(QStringLiteral("GNU Lesser General Public License, version 3")));
        QVERIFY(text.endsWith(QStringLiteral("Qt is a registered trademark of the Qt Company Ltd.<br><br>"
                                             "Nastran is a registered trademark of the National Aeronautics Space "
                                             "Administration.")));
        // An exact list, so an added, missing or reordered link fails.
        QCOMPARE(hrefs(text), QStringList({"https://corvale.example/", "https://www.gnu.org/licenses/lgpl-3.0.html"}));
    }

    void aboutBox()
    {
        fixture.show();
        ModalAnswerer answerer;
        QWidget *parent = nullptr;
        // Set before the trigger because a modal box runs its own event loop and would hold up
        // trigger() until something closes it. The parent is noted while the box is open, as the
        // box may no longer exist afterwards.
        answerer.answer(QStringLiteral("QMessageBox"), [&parent](QWidget *box) {
            parent = box->parentWidget();
            static_cast<QMessageBox *>(box)->accept();
        });
        fixture.action("actionHelpAbout")->trigger();
        QVERIFY_ANSWERED(answerer);
        QCOMPARE(parent, fixture.window.get());
        QCOMPARE(answerer.boxes().at(0).title, QStringLiteral("About Corvale"));
        // The box has to pass on the Qt version found at run time, qVersion(), and not the
        // compiled-in QT_VERSION_STR.
        QCOMPARE(answerer.boxes().at(0).text, MainWindow::aboutText(QString::fromLatin1(qVersion())));
    }

    void supportBox()
    {
        fixture.show();
        ModalAnswerer answerer;
        answerer.press(QMessageBox::Ok);
        fixture.action("actionHelpSupport")->trigger();
        QVERIFY_ANSWERED(answerer);
        const ModalAnswerer::Box &box = answerer.boxes().at(0);
        QCOMPARE(box.title, QStringLiteral("Corvale - Support"));
        QCOMPARE(box.standardButtons, QMessageBox::Ok);
        QVERIFY(box.text.startsWith(QStringLiteral("Please see the online <a ")));
        QVERIFY(box.text.contains(QStringLiteral(">forums</a> for help, or email <a ")));
        QVERIFY(box.text.endsWith(QStringLiteral(">support@corvale.example</a>")));

        // The wording checks above stop at each opening "<a ", so the targets are checked here,
        // forum first and mail second.
        const QStringList links = hrefs(box.text);
        QCOMPARE(links.size(), 2);
        QCOMPARE(links.at(0), QStringLiteral("https://forum.corvale.example/"));
        const QUrl mail(links.at(1));
        QCOMPARE(mail.scheme(), QStringLiteral("mailto"));
        QCOMPARE(mail.path(), QStringLiteral("support@corvale.example"));
        // The subject is compared after decoding, so the test accepts any valid percent-encoding
        // of its spaces.
        QCOMPARE(QUrlQuery(mail).queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
                 QStringLiteral("Corvale version 1.2.1"));
    }

    // A tool's request to show its output brings the dock back and in front, its cursor in view.
    void showToolOutput()
    {
        fixture.show();
        QDockWidget *dock = nullptr;
        QDockWidget *results = nullptr;
        for (QDockWidget *each : fixture.window->findChildren<QDockWidget *>()) {
            if (each->windowTitle() == QLatin1String("Tool Output"))
                dock = each;
            if (each->windowTitle() == QLatin1String("Search Results"))
                results = each;
        }
        // The docks are found by window title, so renaming either one makes the test stop here.
        QVERIFY(dock && results);
        Output *output = fixture.window->toolOutput;
        for (int i = 0; i < 300; ++i)
            output->appendText(QStringLiteral("line %1").arg(i));
        // Puts the cursor 151 steps below the start of 300 lines, well away from both ends, so a
        // view resting at the top or the bottom would not contain it.
        output->moveCursor(QTextCursor::Start);
        output->moveCursor(QTextCursor::Down);
        for (int i = 0; i < 150; ++i)
            output->moveCursor(QTextCursor::Down);
        dock->close();
        // The worst starting point for the call: the dock is closed and Search Results is in
        // front.
        results->raise();
        QVERIFY(!dock->isVisible());

        fixture.window->showToolOutput();
        QVERIFY(dock->isVisible());
        // Looked up only after the dock is back, because a closed dock has no tab. The main window
        // may hold several tab bars, so the one with a matching label is taken.
        QTabBar *tabs = nullptr;
        for (QTabBar *bar : fixture.window->findChildren<QTabBar *>()) {
            for (int i = 0; i < bar->count(); ++i) {
                if (bar->tabText(i) == QLatin1String("Tool Output"))
                    tabs = bar;
            }
        }
        QVERIFY(tabs);
        // Retried while events are processed, since the tab change and the scrolling may settle
        // only after the layout has been redone.
        QTRY_COMPARE(tabs->tabText(tabs->currentIndex()), QStringLiteral("Tool Output"));
        QTRY_VERIFY(output->viewport()->rect().contains(output->cursorRect().center()));
    }
};

// The class with Q_OBJECT is defined in a .cpp, so its moc output has to be included below it.
QTEST_MAIN(TestMainWindowAbout)
#include "tst_mainwindowabout.moc"
