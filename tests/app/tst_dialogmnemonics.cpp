#include "core/file/dfile.h"
#include "modeltree/modeltree.h"
#include "search/mnemonicletters.h"
#include "tests/app/mainwindowfixture.h"
#include "tests/app/tooldialogfill.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>

namespace {

// Visible and usable: what a key can reach.
bool reachable(const QWidget *widget)
{
    return widget->isVisible() && widget->isEnabled();
}

// The texts of the controls of a window whose letters a key presses, with the control.
QList<QPair<QString, QWidget *>> markedTexts(QWidget *window)
{
    QList<QPair<QString, QWidget *>> texts;
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (!reachable(widget))
            continue;
        if (auto *tabs = qobject_cast<QTabBar *>(widget)) {
            for (int i = 0; i < tabs->count(); ++i)
                texts << qMakePair(tabs->tabText(i), widget);
        } else if (!MnemonicLetters::textOf(widget).isEmpty()) {
            texts << qMakePair(MnemonicLetters::textOf(widget), widget);
        }
    }
    return texts;
}

// "X: first, second" for each letter that more than one control claims.
QString sharedLetters(QWidget *window)
{
    QMap<QChar, QStringList> byLetter;
    for (const auto &text : markedTexts(window)) {
        const QChar letter = MnemonicLetters::of(text.first);
        if (!letter.isNull())
            byLetter[letter] << text.first;
    }
    QStringList shared;
    for (auto it = byLetter.begin(); it != byLetter.end(); ++it) {
        std::sort(it->begin(), it->end());
        if (it->size() > 1)
            shared << QString("%1: %2").arg(it.key(), it->join(", "));
    }
    return shared.join(" | ");
}

bool isInput(const QWidget *widget)
{
    if (qobject_cast<const QComboBox *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget))
        return true;
    // The line edit of a combo or spin box is its box's.
    return qobject_cast<const QLineEdit *>(widget) && !qobject_cast<QComboBox *>(widget->parentWidget())
        && !qobject_cast<QAbstractSpinBox *>(widget->parentWidget());
}

// The controls no letter reaches, sorted: buttons, check and radio boxes and checkable group boxes
// by their texts, labels of input controls by their texts, input controls without a label by
// their object names. Escape presses Cancel; "..." buttons follow their fields.
QStringList unlettered(QWidget *window)
{
    const auto *box = window->findChild<QDialogButtonBox *>("buttonBox");
    const QWidget *cancel = box ? box->button(QDialogButtonBox::Cancel) : nullptr;
    QStringList found;
    QList<const QWidget *> labelled;
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (!reachable(widget))
            continue;
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            if (label->buddy() && isInput(label->buddy())) {
                labelled << label->buddy();
                if (MnemonicLetters::of(label->text()).isNull())
                    found << label->text();
            }
        } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            // A tool bar's buttons show their icons, not their texts.
            const auto *tool = qobject_cast<QToolButton *>(button);
            if (tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull())
                continue;
            const QString text = MnemonicLetters::stripped(button->text());
            if (button != cancel && !text.isEmpty() && text != "..." && MnemonicLetters::of(button->text()).isNull())
                found << text.simplified();
        } else if (auto *group = qobject_cast<QGroupBox *>(widget)) {
            if (group->isCheckable() && MnemonicLetters::of(group->title()).isNull())
                found << group->title();
        }
    }
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (reachable(widget) && isInput(widget) && !labelled.contains(widget))
            found << widget->objectName();
    }
    std::sort(found.begin(), found.end());
    return found;
}

// Each label's letter takes the focus to its field, as a user's Alt+letter does.
QStringList labelsThatMissTheirField(QWidget *window)
{
    QStringList missed;
    for (QLabel *label : window->findChildren<QLabel *>()) {
        const QChar letter = MnemonicLetters::of(label->text());
        if (!reachable(label) || !label->buddy() || !reachable(label->buddy()) || letter.isNull())
            continue;
        window->setFocus();
        QTest::keyClick(window, Qt::Key(letter.unicode()), Qt::AltModifier);
        const QWidget *focused = QApplication::focusWidget();
        if (focused != label->buddy() && !label->buddy()->isAncestorOf(focused))
            missed << label->text();
    }
    return missed;
}

} // namespace

// No two controls of a tool dialog share a letter, in every state that shows other controls (the
// model and folder rows of the scope box, the tabs of the parse tool): one Alt+letter reaches one
// control. Each control has a letter where its dialog leaves one; those that have none are listed.
class TestDialogMnemonics : public QObject, private ToolDialogFill
{
    Q_OBJECT

    std::unique_ptr<MainWindowFixture> fixture;

private slots:
    void initTestCase() { MainWindowFixture::nameApplication(); }

    void init()
    {
        MainWindowFixture::resetSettings();
        fixture = std::make_unique<MainWindowFixture>();
        MainWindow &window = fixture->show();
        fixture->open("model.dat", "GRID    1\n");
        window.mdiArea->currentSubWindow()->file()->setIsNastranModel(true);
        window.modelTree->setModelFile(window.mdiArea->currentSubWindow()->file());
    }

    void cleanup()
    {
        fixture->close();
        fixture.reset();
    }

    void letters_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("state"); // buttons clicked, or the database tab's driver
        QTest::addColumn<QStringList>("unlettered");

        const QStringList none;
        // The target format and the root folder follow the check boxes that enable them.
        QTest::newRow("modify, model") << "actionToolsModifyFiles"
                                       << "rbModelFiles" << none;
        QTest::newRow("modify, folder") << "actionToolsModifyFiles"
                                        << "rbFolderFiles" << none;
        QTest::newRow("modify, converting") << "actionToolsModifyFiles"
                                            << "rbActiveFile,cbConvertCards" << QStringList {"comboConvertTo"};
        QTest::newRow("consolidate, model") << "actionToolsConsolidateFiles"
                                            << "rbModelFiles" << none;
        QTest::newRow("consolidate, folder") << "actionToolsConsolidateFiles"
                                             << "rbFolderFiles" << none;
        QTest::newRow("process, model") << "actionToolsProcess"
                                        << "rbModelFiles" << none;
        QTest::newRow("process, folder") << "actionToolsProcess"
                                         << "rbFolderFiles" << none;
        QTest::newRow("syntax, model") << "actionToolsCheckSyntax"
                                       << "rbModelFiles" << none;
        QTest::newRow("syntax, folder") << "actionToolsCheckSyntax"
                                        << "rbFolderFiles" << none;
        QTest::newRow("debug, folder") << "actionToolsDebug"
                                       << "rbFolderFiles" << none;
        QTest::newRow("debug, changed root") << "actionToolsDebug"
                                             << "rbActiveFile,cbRootDir" << QStringList {"leRootDir"};
        QTest::newRow("batch search, model") << "actionToolsBatchSearch"
                                             << "rbModelFiles" << none;
        QTest::newRow("batch search, folder") << "actionToolsBatchSearch"
                                              << "rbFolderFiles" << none;
        QTest::newRow("cross reference") << "actionToolsCrossreference" << QString() << none;
        QTest::newRow("template") << "actionToolsTemplate" << QString() << none;
        // The parse tool's own letters leave none for the scope box's rows and its Ok: they follow
        // their scope buttons.
        QTest::newRow("parse, text, model")
            << "actionToolsParse"
            << "rbModelFiles" << QStringList {"OK", "comboDelimiter", "with INCLUDE's:"};
        QTest::newRow("parse, text, folder")
            << "actionToolsParse"
            << "rbFolderFiles" << QStringList {"Filters:", "Folder:", "Include subfolders", "OK", "comboDelimiter"};
        QTest::newRow("parse, text, saved files")
            << "actionToolsParse"
            << "rbModelFiles,rbSaveFiles" << QStringList {"OK", "comboDelimiter", "with INCLUDE's:"};
        QTest::newRow("parse, database, SQLite") << "actionToolsParse"
                                                 << "SQLite" << QStringList {"OK"};
        QTest::newRow("parse, database, other driver") << "actionToolsParse"
                                                       << "other" << QStringList {"OK"};
    }

    void letters()
    {
        QFETCH(QString, action);
        QFETCH(QString, state);
        QFETCH(QStringList, unlettered);
        QString shared = "not shown";
        QStringList missing;
        QStringList missed;
        bool skipped = false;
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            QApplication::setActiveWindow(dialog);
            if (state.startsWith("rb") || state.startsWith("cb")) {
                for (const QString &name : state.split(','))
                    child<QAbstractButton>(dialog, qPrintable(name))->click();
            } else if (!state.isEmpty()) {
                auto *tabs = child<QTabWidget>(dialog, "tabWidget");
                tabs->setCurrentWidget(child<QWidget>(dialog, "tabDatabase"));
                auto *drivers = child<QComboBox>(dialog, "comboDbDrivers");
                const int sqlite = drivers->findText("SQLite");
                int index = sqlite;
                if (state != "SQLite") {
                    index = -1;
                    for (int i = 0; i < drivers->count(); ++i) {
                        if (i != sqlite)
                            index = i;
                    }
                }
                skipped = index < 0;
                drivers->setCurrentIndex(qMax(index, 0));
            }
            QCoreApplication::processEvents();
            shared = sharedLetters(dialog);
            missing = ::unlettered(dialog);
            missed = labelsThatMissTheirField(dialog);
            dialog->reject();
        });
        fixture->action(action)->trigger();
        if (skipped)
            QSKIP("no database driver but SQLite");
        QCOMPARE(shared, QString());
        QCOMPARE(missing, unlettered);
        QCOMPARE(missed, QStringList());
    }

    // A letter that a style gives to Ok or Cancel is the dialog's to give: Cancel keeps none
    // (Escape presses it), Ok takes a letter the form leaves free.
    void styleLettersOfTheButtonBox()
    {
        QString okText;
        QString cancelText;
        QString shared = "not shown";
        bool asked = false;
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            if (!asked) {
                // Shown again with the style's texts.
                auto *box = child<QDialogButtonBox>(dialog, "buttonBox");
                box->button(QDialogButtonBox::Ok)->setText("&OK");
                box->button(QDialogButtonBox::Cancel)->setText("&Cancel");
                asked = true;
                dialog->hide();
                dialog->show();
                auto *again = box;
                okText = again->button(QDialogButtonBox::Ok)->text();
                cancelText = again->button(QDialogButtonBox::Cancel)->text();
                shared = sharedLetters(dialog);
            }
            dialog->reject();
        });
        fixture->action("actionToolsTemplate")->trigger();
        QCOMPARE(cancelText, QString("Cancel"));
        // "Match &case" keeps its C; Ok its O.
        QCOMPARE(okText, QString("&OK"));
        QCOMPARE(shared, QString());
    }
};

QTEST_MAIN(TestDialogMnemonics)
#include "tst_dialogmnemonics.moc"
