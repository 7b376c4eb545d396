/*
 * Plays a queue of scripted answers against the application's modal widgets. The scripting calls
 * only queue a class name with an action; nothing is answered until an event loop runs and the
 * timer reaches poll(), which passes a new widget to handle(). That records it, takes the next
 * step and queues its action, so a script must be set before the call that blocks in a modal loop.
 * The event filter clears the state when the widget hides, and finish() waits for that before
 * judging the failures.
 */
#include "tests/support/modalanswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDebug>
#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QtTest>

namespace {

// A sanitized debug build runs a dialog's work many times slower.
#ifdef CORVALE_SANITIZED
const int StuckMs = 20000;
#else
// Milliseconds a widget may stay open after its answer before poll() counts a failure and closes
// it.
const int StuckMs = 2000;
#endif

// Turns a button label into the text a user reads. Doubled ampersands are parked as a control
// character first, because removing the single ones would drop them too: "Save && &Quit" ends as
// "Save & Quit".
QString withoutMnemonics(QString text)
{
    text.replace(QLatin1String("&&"), QString(QChar(0x1)));
    text.remove(QLatin1Char('&'));
    text.replace(QChar(0x1), QLatin1Char('&'));
    return text;
}

QString describe(const ModalAnswerer::Box &box)
{
    QString description = box.className + QLatin1String(" \"") + box.title + QLatin1Char('"');
    if (!box.text.isEmpty())
        description += QLatin1String(" saying \"") + box.text + QLatin1Char('"');
    return description;
}

} // namespace

// Joins the end of alive() and so takes over from answerers made earlier; they resume once this
// one is destroyed.
ModalAnswerer::ModalAnswerer(QObject *parent) : QObject(parent)
{
    timer.setInterval(10);
    connect(&timer, &QTimer::timeout, this, &ModalAnswerer::poll);
    timer.start();
    alive().append(this);
}

ModalAnswerer::~ModalAnswerer()
{
    alive().removeOne(this);
    if (!steps.isEmpty())
        qWarning() << "ModalAnswerer:" << steps.size() << "scripted answers were never used";
}

// The action can cast without a check, since handle() runs it only when the widget inherits the
// step's class. A missing button is a failure, and the box is closed so that the code under test
// does not stay blocked in it.
void ModalAnswerer::press(QMessageBox::StandardButton button)
{
    steps.enqueue({QStringLiteral("QMessageBox"), [this, button](QWidget *modal) {
                       QAbstractButton *target = static_cast<QMessageBox *>(modal)->button(button);
                       if (!target) {
                           fail(QStringLiteral("the box has no standard button 0x%1").arg(button, 0, 16));
                           closeUnanswered(modal);
                           return;
                       }
                       target->click();
                   }});
}

void ModalAnswerer::press(const QString &buttonText)
{
    steps.enqueue({QStringLiteral("QMessageBox"), [this, buttonText](QWidget *modal) {
                       const auto buttons = static_cast<QMessageBox *>(modal)->buttons();
                       for (QAbstractButton *button : buttons) {
                           // Compared without mnemonics, so a script says "Save" for a button
                           // labelled "&Save".
                           if (withoutMnemonics(button->text()) == buttonText) {
                               button->click();
                               return;
                           }
                       }
                       fail(QStringLiteral("the box has no button \"%1\"").arg(buttonText));
                       closeUnanswered(modal);
                   }});
}

void ModalAnswerer::acceptFile(const QString &path, const QString &nameFilter)
{
    steps.enqueue({QStringLiteral("QFileDialog"), [path, nameFilter](QWidget *modal) {
                       auto *dialog = static_cast<QFileDialog *>(modal);
                       // The filter first: in a save dialog it may rewrite the file name's suffix.
                       if (!nameFilter.isEmpty())
                           dialog->selectNameFilter(nameFilter);
                       dialog->selectFile(path); // goes to the folder of the path
                       // selectFile leaves a focused name field alone: type the name as a user would.
                       if (auto *nameEdit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                           nameEdit->setText(QFileInfo(path).fileName());
                       // Called through QDialog because QFileDialog declares accept() protected.
                       static_cast<QDialog *>(dialog)->accept(); // virtual: the file dialog's own checks
                   }});
}

void ModalAnswerer::rejectDialog()
{
    // QDialog is the base of the message, file and input dialogs, so this step matches those as
    // well.
    steps.enqueue({QStringLiteral("QDialog"), [](QWidget *modal) { static_cast<QDialog *>(modal)->reject(); }});
}

void ModalAnswerer::chooseItem(const QString &item)
{
    steps.enqueue({QStringLiteral("QInputDialog"), [this, item](QWidget *modal) {
                       auto *dialog = static_cast<QInputDialog *>(modal);
                       if (!dialog->comboBoxItems().contains(item)) {
                           fail(QStringLiteral("the chooser offers no item \"%1\"").arg(item));
                           closeUnanswered(modal);
                           return;
                       }
                       dialog->setTextValue(item);
                       dialog->accept();
                   }});
}

void ModalAnswerer::typeText(const QString &text)
{
    steps.enqueue({QStringLiteral("QInputDialog"), [this, text](QWidget *modal) {
                       auto *dialog = static_cast<QInputDialog *>(modal);
                       // An item chooser also reports TextInput, so its combo box items are what
                       // tell it from a plain text prompt.
                       if (dialog->inputMode() != QInputDialog::TextInput || !dialog->comboBoxItems().isEmpty()) {
                           fail(QStringLiteral("the dialog asks for no typed text"));
                           closeUnanswered(modal);
                           return;
                       }
                       dialog->setTextValue(text);
                       dialog->accept();
                   }});
}

void ModalAnswerer::answer(const QString &className, const Action &action)
{
    steps.enqueue({className, action});
}

bool ModalAnswerer::finish(int timeoutMs)
{
    QElapsedTimer elapsed;
    elapsed.start();
    // qWait runs the event loop, which lets the timer poll and the queued answers run. An empty
    // queue is not enough to stop: current stays set until the last widget hides or is destroyed.
    while ((!steps.isEmpty() || current) && elapsed.elapsed() < timeoutMs)
        QTest::qWait(10);
    QCoreApplication::processEvents();
    if (!steps.isEmpty()) {
        QStringList expected;
        for (const Step &step : qAsConst(steps))
            expected << step.className;
        fail(QStringLiteral("no modal widget appeared for %1 scripted answer(s): %2")
                 .arg(steps.size())
                 .arg(expected.join(QLatin1String(", "))));
        // Dropped once reported, so that neither the destructor nor a second finish() reports them
        // again.
        steps.clear();
    }
    return failures.isEmpty();
}

QString ModalAnswerer::failure() const
{
    return failures.join(QLatin1String("; "));
}

const QVector<ModalAnswerer::Box> &ModalAnswerer::boxes() const
{
    return recorded;
}

int ModalAnswerer::pendingSteps() const
{
    return steps.size();
}

// Forgets an answered widget when it hides, so that the same object shown again later counts as a
// new question and takes a step of its own. Entries whose widget was destroyed are dropped on the
// way.
bool ModalAnswerer::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Hide) {
        for (int i = answeredShowing.size() - 1; i >= 0; --i) {
            if (!answeredShowing.at(i) || answeredShowing.at(i) == watched)
                answeredShowing.removeAt(i);
        }
        watched->removeEventFilter(this);
        if (watched == current)
            current = nullptr;
    }
    return QObject::eventFilter(watched, event);
}

QList<ModalAnswerer *> &ModalAnswerer::alive()
{
    static QList<ModalAnswerer *> answerers;
    return answerers;
}

void ModalAnswerer::poll()
{
    if (alive().last() != this)
        return;
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;
    // A progress dialog asks nothing: it shows while slow work runs and goes when the work ends.
    if (qobject_cast<QProgressDialog *>(modal))
        return;
    if (modal != current) {
        handle(modal);
    } else if (sinceAnswer.elapsed() > StuckMs) {
        // An answer that did not close its widget would block the test until it times out.
        fail(QStringLiteral("%1 stayed open after its answer").arg(describe(recorded.last())));
        sinceAnswer.restart();
        closeUnanswered(modal);
    }
}

// Starts the answer to a widget that has just become the active one. Accepting a file dialog may
// open a replace question: that box becomes current, takes its own step and hides. The dialog is
// then active again and arrives here, but answeredShowing stops it from taking a second step.
// Setting current and the clock before that check lets poll() go on timing the dialog.
void ModalAnswerer::handle(QWidget *modal)
{
    current = modal;
    sinceAnswer.start();
    if (answeredShowing.contains(modal))
        return;
    answeredShowing.append(modal);
    modal->installEventFilter(this);
    recorded.append(record(modal));

    // The widget may be destroyed before the queued call runs; the guarded pointer is then null
    // and the call does nothing.
    QPointer<QWidget> target(modal);
    if (steps.isEmpty()) {
        fail(QStringLiteral("unexpected %1").arg(describe(recorded.last())));
        QTimer::singleShot(0, this, [target] {
            if (target)
                closeUnanswered(target);
        });
        return;
    }
    // Taken off the queue before the class check, so a mismatch uses up the step and the next
    // widget meets the one after it.
    const Step step = steps.dequeue();
    if (!modal->inherits(step.className.toLatin1().constData())) {
        fail(QStringLiteral("expected a %1, got %2").arg(step.className, describe(recorded.last())));
        QTimer::singleShot(0, this, [target] {
            if (target)
                closeUnanswered(target);
        });
        return;
    }
    // Queued, so that an answer that opens a nested box does not block this poll.
    QTimer::singleShot(0, this, [target, step] {
        if (target)
            step.action(target);
    });
}

// Runs before the widget's answer, so the values are what the widget proposed, not what the script
// put in.
ModalAnswerer::Box ModalAnswerer::record(QWidget *modal)
{
    Box box;
    box.className = QString::fromLatin1(modal->metaObject()->className());
    box.title = modal->windowTitle();
    if (auto *messageBox = qobject_cast<QMessageBox *>(modal)) {
        box.text = messageBox->text();
        box.informativeText = messageBox->informativeText();
        box.detailedText = messageBox->detailedText();
        box.standardButtons = messageBox->standardButtons();
        const auto buttons = messageBox->buttons();
        for (QAbstractButton *button : buttons)
            box.buttons << withoutMnemonics(button->text());
        // defaultButton() gives only a button that was set explicitly; otherwise the dialog itself
        // may have marked a push button as default, which the loop finds.
        QPushButton *defaultButton = messageBox->defaultButton();
        if (!defaultButton) {
            for (QAbstractButton *button : buttons) {
                auto *push = qobject_cast<QPushButton *>(button);
                if (push && push->isDefault())
                    defaultButton = push;
            }
        }
        if (defaultButton)
            box.defaultButton = withoutMnemonics(defaultButton->text());
    } else if (auto *fileDialog = qobject_cast<QFileDialog *>(modal)) {
        box.directory = fileDialog->directory().absolutePath();
        box.nameFilters = fileDialog->nameFilters();
        box.selectedNameFilter = fileDialog->selectedNameFilter();
    } else if (auto *inputDialog = qobject_cast<QInputDialog *>(modal)) {
        box.text = inputDialog->labelText();
        box.items = inputDialog->comboBoxItems();
        box.currentItem = inputDialog->textValue();
    }
    return box;
}

// Clicking the escape button gives the caller the same result as the Escape key. Boxes without one
// and other dialogs are rejected, and a widget that is no dialog is just closed.
void ModalAnswerer::closeUnanswered(QWidget *modal)
{
    if (auto *messageBox = qobject_cast<QMessageBox *>(modal)) {
        if (QAbstractButton *escape = messageBox->escapeButton()) {
            escape->click();
            return;
        }
    }
    if (auto *dialog = qobject_cast<QDialog *>(modal))
        dialog->reject();
    else
        modal->close();
}

void ModalAnswerer::fail(const QString &message)
{
    failures << message;
}
