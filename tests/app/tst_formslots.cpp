/*
 * Builds each form named by a data row and fails when Qt's auto-connection meets a slot for which
 * it finds no child or signal. A row's tag selects a maker from a table, and a message handler
 * installed around the construction sorts Qt's warnings into a shared list, which is then compared
 * with the row's expected list. The last row has no maker and falls back to a widget with a
 * dangling slot, which proves that the capture itself works.
 */
#include "app/mainwindow.h"
#include "app/optionsdialog.h"
#include "checks/crossreferencedialog.h"
#include "checks/debugdialog.h"
#include "checks/syntaxdialog.h"
#include "editor/cardhelper.h"
#include "editor/filebrowser.h"
#include "editor/filelist.h"
#include "editor/mdiarea.h"
#include "filetools/consolidatedialog.h"
#include "filetools/modifydialog.h"
#include "filetools/processdialog.h"
#include "filetools/templatedialog.h"
#include "parse/parsedialog.h"
#include "parse/tablewidget.h"
#include "search/batchsearch.h"
#include "search/search.h"
#include "search/searchdialog.h"
#include "tests/app/mainwindowfixture.h"

#include <QHash>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// The handler cuts off exactly this text, so it has to match Qt's warning up to the last space;
// what remains is the slot's signature.
const char *const noMatch = "QMetaObject::connectSlotsByName: No matching signal for ";

// Shared at file level because a message handler is a plain function pointer and can carry no
// state of its own.
QStringList unmatchedSlots;
QtMessageHandler previousHandler = nullptr;

void collectUnmatched(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // A matching warning is kept and not printed: for the fallback widget the list receives
    // "on_missingButton_clicked()".
    if (message.startsWith(QLatin1String(noMatch))) {
        unmatchedSlots << message.mid(int(qstrlen(noMatch)));
        return;
    }
    // Other messages go on to the handler that was active before, so that they still reach the
    // test log.
    previousHandler(type, context, message);
}

} // namespace

// A widget whose auto-connected slot names no child: the warning the test collects.
class MissingButtonWidget : public QWidget
{
    Q_OBJECT

public:
    // No child is named missingButton, so this call makes Qt issue the warning.
    MissingButtonWidget() { QMetaObject::connectSlotsByName(this); }

private slots:
    void on_missingButton_clicked() { }
};

// Every form's auto-connected slot ("on_<object>_<signal>") finds its object and signal.
class TestFormSlots : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        MainWindowFixture::nameApplication();
        MainWindowFixture::resetSettings();
    }

    void slotsMatch_data()
    {
        QTest::addColumn<QStringList>("expected");
        const QStringList none;
        // Each tag but the last is also a key of the makers table in slotsMatch(). A tag misspelt
        // here would build the fallback widget and fail on its unexpected slot.
        QTest::newRow("MainWindow") << none;
        QTest::newRow("OptionsDialog") << none;
        QTest::newRow("CardHelper") << none;
        QTest::newRow("FileBrowser") << none;
        QTest::newRow("FileList") << none;
        QTest::newRow("TableWidget") << none;
        for (const char *dialog :
             {"SearchDialog", "BatchSearch", "SyntaxDialog", "CrossReferenceDialog", "DebugDialog", "ModifyDialog",
              "ConsolidateDialog", "TemplateDialog", "ProcessDialog", "ParseDialog"})
            QTest::newRow(dialog) << none;
        // This tag has no maker on purpose.
        QTest::newRow("capture works") << QStringList {QStringLiteral("on_missingButton_clicked()")};
    }

    void slotsMatch()
    {
        QFETCH(QStringList, expected);
        const QString name = QString::fromLatin1(QTest::currentDataTag());
        // What the dialogs are built on, made before the message handler collects.
        MdiArea area;
        Search search;
        // Filled for the DebugDialog row alone, and before the handler is installed, so that
        // warnings of this helper dialog are not counted against DebugDialog.
        std::unique_ptr<CrossReferenceDialog> crossReference;
        if (name == QLatin1String("DebugDialog"))
            crossReference = std::make_unique<CrossReferenceDialog>();
        // The list outlives a row, so the previous row's findings have to go first.
        unmatchedSlots.clear();
        previousHandler = qInstallMessageHandler(collectUnmatched);
        // Nothing is built here; the chosen maker runs below. The lambdas hold references to
        // locals and must not leave this function.
        const QHash<QString, std::function<QWidget *()>> makers {
            {"MainWindow", [] { return new MainWindow; }},
            {"OptionsDialog", [] { return new OptionsDialog; }},
            {"CardHelper", [] { return new CardHelper; }},
            {"FileBrowser", [] { return new FileBrowser; }},
            {"FileList", [] { return new FileList; }},
            {"TableWidget", [] { return new TableWidget; }},
            {"SearchDialog", [&area] { return new SearchDialog(&area); }},
            {"BatchSearch", [&area, &search] { return new BatchSearch(&area, &search); }},
            {"SyntaxDialog", [&area] { return new SyntaxDialog(&area); }},
            {"CrossReferenceDialog", [] { return new CrossReferenceDialog; }},
            {"DebugDialog", [&area, &crossReference] { return new DebugDialog(&area, crossReference.get()); }},
            {"ModifyDialog", [&area] { return new ModifyDialog(&area); }},
            {"ConsolidateDialog", [&area] { return new ConsolidateDialog(&area); }},
            {"TemplateDialog", [&area] { return new TemplateDialog(&area); }},
            {"ProcessDialog", [&area] { return new ProcessDialog(&area); }},
            {"ParseDialog", [&area] { return new ParseDialog(&area); }},
        };
        const auto maker = makers.constFind(name);
        std::unique_ptr<QWidget> widget(maker != makers.cend() ? (*maker)() : new MissingButtonWidget);
        // Destroyed while the handler still collects and while the area, search and dialog it was
        // given still exist.
        widget.reset();
        // Restored before the comparison, because a failing QCOMPARE returns from the function and
        // would leave the collector installed.
        qInstallMessageHandler(previousHandler);
        QCOMPARE(unmatchedSlots, expected);
    }
};

QTEST_MAIN(TestFormSlots)
#include "tst_formslots.moc"
