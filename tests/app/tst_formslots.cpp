#include "app/mainwindow.h"
#include "app/optionsdialog.h"
#include "editor/cardhelper.h"
#include "editor/filebrowser.h"
#include "editor/filelist.h"
#include "parse/tablewidget.h"
#include "tests/app/mainwindowfixture.h"

#include <QtTest>

#include <memory>

namespace {

const char *const noMatch = "QMetaObject::connectSlotsByName: No matching signal for ";

QStringList unmatchedSlots;
QtMessageHandler previousHandler = nullptr;

void collectUnmatched(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.startsWith(QLatin1String(noMatch))) {
        unmatchedSlots << message.mid(int(qstrlen(noMatch)));
        return;
    }
    previousHandler(type, context, message);
}

} // namespace

// A widget whose auto-connected slot names no child: the warning the test collects.
class MissingButtonWidget : public QWidget
{
    Q_OBJECT

public:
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
        QTest::newRow("MainWindow") << none;
        QTest::newRow("OptionsDialog") << none;
        QTest::newRow("CardHelper") << none;
        QTest::newRow("FileBrowser") << none;
        QTest::newRow("FileList") << none;
        QTest::newRow("TableWidget") << none;
        QTest::newRow("capture works") << QStringList {QStringLiteral("on_missingButton_clicked()")};
    }

    void slotsMatch()
    {
        QFETCH(QStringList, expected);
        const QString name = QString::fromLatin1(QTest::currentDataTag());
        unmatchedSlots.clear();
        previousHandler = qInstallMessageHandler(collectUnmatched);
        std::unique_ptr<QWidget> widget;
        if (name == QLatin1String("MainWindow"))
            widget = std::make_unique<MainWindow>();
        else if (name == QLatin1String("OptionsDialog"))
            widget = std::make_unique<OptionsDialog>();
        else if (name == QLatin1String("CardHelper"))
            widget = std::make_unique<CardHelper>();
        else if (name == QLatin1String("FileBrowser"))
            widget = std::make_unique<FileBrowser>();
        else if (name == QLatin1String("FileList"))
            widget = std::make_unique<FileList>();
        else if (name == QLatin1String("TableWidget"))
            widget = std::make_unique<TableWidget>();
        else
            widget = std::make_unique<MissingButtonWidget>();
        widget.reset();
        qInstallMessageHandler(previousHandler);
        QCOMPARE(unmatchedSlots, expected);
    }
};

QTEST_MAIN(TestFormSlots)
#include "tst_formslots.moc"
