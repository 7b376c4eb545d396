#ifndef PROGRESSWIDGET_H
#define PROGRESSWIDGET_H

#include <QFutureWatcher>
#include <QPointer>
#include <QString>
#include <QWidget>

class QHBoxLayout;
class QProgressBar;
class QPushButton;
class QSpacerItem;

// A slim strip of an abort button and a progress bar. It follows a background task through a
// QFutureWatcher (watcher mode), or is driven step by step on the GUI thread by its owner, who
// polls isAborted() (manual mode, no watcher).
class ProgressWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ProgressWidget(QWidget *parent = nullptr);

    // Not owned, of any result type; null returns to manual mode. The previous watcher no longer
    // reaches the strip.
    void setWatcher(QFutureWatcherBase *watcher);

    // Manual mode only: ignored while a watcher is set.
    void start(const QString &text = QString());
    void step(const QString &text = QString());
    void stop();
    // Manual mode: the share, 0 to 100, of the step under way that is done, shown in the fill (and
    // in a "%p" of the text) between whole steps; the next step starts it again from 0.
    void setStepShare(int percent);

    void setText(const QString &text); // elided in the middle to the room the strip has
    void setRange(int minimum, int maximum);
    void setFormat(const QString &format); // as it is, without eliding

    bool isAborted() const;
    bool isRunning() const;
    const QProgressBar *bar() const;
    const QSpacerItem *spacerItem() const;

public slots:
    void abort(); // cancels without asking
    void abortClicked(); // the abort button: asks first where the mode calls for it

signals:
    void started();
    void finished();
    void aborted();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void begin(const QString &text);
    // The bar counts whole steps, or hundredths of steps while a step's share is shown.
    void showShares(bool on);
    void elideText();
    void watcherStarted();
    void watcherFinished();
    QString boxTitle() const;

    QPointer<QFutureWatcherBase> futureWatcher;
    QHBoxLayout *layout;
    QPushButton *abortButton;
    QProgressBar *progressBar;
    QSpacerItem *spacer;
    // The text of the last setText(), before eliding; empty after setFormat().
    QString fullText;
    bool running = false;
    bool abortRequested = false;
    bool shares = false;
    int stepMinimum = 0;
    int stepMaximum = 100;
};

#endif // PROGRESSWIDGET_H
