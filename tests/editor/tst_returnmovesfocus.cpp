/*
 * Sends a key to a control of a shown dialog and checks where the focus goes once ReturnMovesFocus
 * has been installed for two of its controls. Each data row names a start widget, a key with
 * modifiers and the widget expected to have the focus afterwards; the test builds a fresh dialog
 * for the row, focuses the start widget, sends the key and compares. Rows and widgets are tied
 * together by the object names the dialog's constructor sets, so the two must change together.
 */
#include "editor/returnmovesfocus.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

// A dialog in tab order: an editable combo box (a field), a line edit that is no field, the
// default button and a line edit field, the last control.
class FieldsDialog : public QDialog
{
public:
    FieldsDialog()
    {
        auto *layout = new QVBoxLayout(this);
        combo->setEditable(true);
        // Adding a widget to the layout makes it a child of the dialog, so the dialog owns all
        // four and this order becomes the tab order the rows rely on.
        for (QWidget *widget : std::initializer_list<QWidget *> {combo, plain, button, last})
            layout->addWidget(widget);
        combo->setObjectName("combo");
        plain->setObjectName("plain");
        button->setObjectName("button");
        last->setObjectName("last");
        button->setDefault(true);
        connect(button, &QPushButton::clicked, this, &QDialog::accept);
        // Since plain is not handed over, Return in it still reaches the default button and closes
        // the dialog.
        ReturnMovesFocus::install(this, {combo, last});
    }

    QComboBox *combo = new QComboBox;
    QLineEdit *plain = new QLineEdit;
    QPushButton *button = new QPushButton("Ok");
    QLineEdit *last = new QLineEdit;
};

class TestReturnMovesFocus : public QObject
{
    Q_OBJECT

private slots:
    void keyInField_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("focus"); // the focus after the key; empty: the dialog closed
        QTest::newRow("return in a combo box") << "combo" << int(Qt::Key_Return) << 0 << "plain";
        QTest::newRow("keypad enter") << "combo" << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "plain";
        QTest::newRow("ctrl+return") << "combo" << int(Qt::Key_Return) << int(Qt::ControlModifier) << "plain";
        // No control follows last, so the focus starts again at the first one in tab order.
        QTest::newRow("the last field wraps") << "last" << int(Qt::Key_Return) << 0 << "combo";
        QTest::newRow("no field: default button") << "plain" << int(Qt::Key_Return) << 0 << "";
        QTest::newRow("other keys stay") << "last" << int(Qt::Key_A) << 0 << "last";
    }

    void keyInField()
    {
        QFETCH(QString, from);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, focus);
        FieldsDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        auto *start = dialog.findChild<QWidget *>(from);
        start->setFocus();
        QTRY_VERIFY(start->hasFocus());
        QLineEdit *edit = qobject_cast<QLineEdit *>(start);
        // A combo box is no QLineEdit, so the cast gives null for it; its inner edit is the one
        // that emits returnPressed.
        if (!edit)
            edit = dialog.combo->lineEdit();
        // The field sees the key before the filter takes it.
        QSignalSpy returnPressed(edit, &QLineEdit::returnPressed);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // A closed dialog has no focus to compare, so these rows check the result that accept()
        // sets and stop here.
        if (focus.isEmpty()) {
            QVERIFY(!dialog.isVisible());
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            return;
        }
        QVERIFY(dialog.isVisible());
        QVERIFY(QApplication::focusWidget());
        QWidget *now = QApplication::focusWidget();
        // The rows know the combo box by one name, so focus on its inner line edit counts as
        // "combo" too.
        QCOMPARE(now == dialog.combo->lineEdit() ? QString("combo") : now->objectName(), focus);
        QCOMPARE(returnPressed.count(), key == Qt::Key_A ? 0 : 1);
    }
};

QTEST_MAIN(TestReturnMovesFocus)
#include "tst_returnmovesfocus.moc"
