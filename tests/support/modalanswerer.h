#ifndef MODALANSWERER_H
#define MODALANSWERER_H

#include <QElapsedTimer>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QStringList>
#include <QTimer>
#include <QVector>

#include <functional>

// Answers the modal boxes and dialogs that code under test shows, headless, from a script.
// A timer polls QApplication::activeModalWidget(); each modal widget that appears takes the next
// scripted answer and is recorded. A widget that no answer expects is recorded too, closed, and
// counted as a failure; so is a scripted answer whose widget never appears (see finish()).
// Progress dialogs ask nothing and are left alone. Of answerers alive at once, the one made last
// answers: an earlier one does not take a box meant for it.
//
//     ModalAnswerer answerer;
//     answerer.press(QMessageBox::No);
//     widget.doSomethingThatAsks();
//     QVERIFY_ANSWERED(answerer);
//     QCOMPARE(answerer.boxes().at(0).text, QString("Really?"));
class ModalAnswerer : public QObject
{
    Q_OBJECT

public:
    // What one modal widget showed when it was answered.
    struct Box
    {
        QString className; // of the most derived class, e.g. "QMessageBox"
        QString title;
        QString text; // message boxes: text, informative text, detailed text
        QString informativeText;
        QString detailedText;
        QStringList buttons; // button texts in the box's layout order
        QMessageBox::StandardButtons standardButtons;
        QString defaultButton; // text of the default button, empty when there is none
        QString directory; // file dialogs: directory shown
        QStringList nameFilters;
        QString selectedNameFilter;
        QStringList items; // item choosers (QInputDialog with a combo box): the items offered
        QString currentItem; // and the item current when the dialog appeared
    };

    // A custom answer: receives the modal widget; must close it (accept, reject, click ...).
    using Action = std::function<void(QWidget *)>;

    explicit ModalAnswerer(QObject *parent = nullptr);
    ~ModalAnswerer() override;

    // Script steps, answered in the order added.
    void press(QMessageBox::StandardButton button); // a QMessageBox: click that standard button
    void press(const QString &buttonText); // a QMessageBox: click the button with that text
    void acceptFile(const QString &path, const QString &nameFilter = QString()); // a QFileDialog
    void rejectDialog(); // any QDialog: reject it
    void chooseItem(const QString &item); // a QInputDialog item chooser: select that item and accept
    void typeText(const QString &text); // a QInputDialog asking for a text: type it and accept
    void answer(const QString &className, const Action &action); // a widget inheriting className

    // Waits up to timeoutMs for the remaining steps to be answered. False when a step is left
    // unanswered or an unexpected or mismatched widget appeared; failure() says what happened.
    bool finish(int timeoutMs = 3000);
    QString failure() const;

    const QVector<Box> &boxes() const;
    int pendingSteps() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Step
    {
        QString className;
        Action action;
    };

    void poll();
    void handle(QWidget *modal);
    static Box record(QWidget *modal);
    static void closeUnanswered(QWidget *modal);
    void fail(const QString &message);

    static QList<ModalAnswerer *> &alive();

    QTimer timer;
    QQueue<Step> steps;
    QVector<Box> recorded;
    QStringList failures;
    QPointer<QWidget> current; // the widget being answered (the answer runs queued)
    // Widgets answered and not hidden since: one that comes to the front again after a box it opened
    // closed (a file dialog after its replace question) is the same question, not a new one.
    QList<QPointer<QWidget>> answeredShowing;
    QElapsedTimer sinceAnswer;
};

#define QVERIFY_ANSWERED(answerer) QVERIFY2((answerer).finish(), qPrintable((answerer).failure()))

#endif // MODALANSWERER_H
