#include "editor/progresswidget.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QSpacerItem>
#include <QStyle>

ProgressWidget::ProgressWidget(QWidget *parent)
    : QWidget(parent),
      layout(new QHBoxLayout(this)),
      abortButton(new QPushButton(this)),
      progressBar(new QProgressBar(this)),
      spacer(new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Fixed))
{
    abortButton->setFlat(true);
    abortButton->setIcon(style()->standardIcon(QStyle::SP_MessageBoxCritical));
    // The button keeps its size: what the strip gains or loses is the bar's and the spacer's.
    abortButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(abortButton);
    layout->addWidget(progressBar);
    layout->addSpacerItem(spacer);
    connect(abortButton, &QPushButton::clicked, this, &ProgressWidget::abortClicked);
}

void ProgressWidget::setWatcher(QFutureWatcherBase *watcher)
{
    if (futureWatcher)
        disconnect(futureWatcher, nullptr, this, nullptr);
    futureWatcher = watcher;
    if (!watcher)
        return;
    connect(watcher, &QFutureWatcherBase::started, this, &ProgressWidget::watcherStarted);
    connect(watcher, &QFutureWatcherBase::progressRangeChanged, this, &ProgressWidget::setRange);
    connect(watcher, &QFutureWatcherBase::progressTextChanged, this, &ProgressWidget::setFormat);
    connect(watcher, &QFutureWatcherBase::progressValueChanged, this,
            [this](int value) { progressBar->setValue(value); });
    connect(watcher, &QFutureWatcherBase::finished, this, &ProgressWidget::watcherFinished);
    setVisible(watcher->isRunning());
}

void ProgressWidget::start(const QString &text)
{
    if (futureWatcher)
        return;
    abortRequested = false;
    begin(text);
}

void ProgressWidget::step(const QString &text)
{
    if (futureWatcher)
        return;
    if (!running) {
        // A stray step after an abort must not wipe the state the owner is about to read.
        if (abortRequested)
            return;
        begin(text);
    }
    const int unit = shares ? 100 : 1;
    progressBar->setValue((progressBar->value() / unit + 1) * unit);
    if (!text.isNull())
        setText(text);
    QCoreApplication::processEvents();
    if (running && (progressBar->value() == progressBar->maximum() || abortRequested))
        stop();
}

void ProgressWidget::setStepShare(int percent)
{
    if (futureWatcher || !running)
        return;
    showShares(true);
    const int steps = progressBar->value() / 100;
    progressBar->setValue(qMin(progressBar->maximum(), steps * 100 + qBound(0, percent, 99)));
}

void ProgressWidget::showShares(bool on)
{
    if (on == shares)
        return;
    const int steps = qMax(0, progressBar->value() - progressBar->minimum()) / (shares ? 100 : 1);
    shares = on;
    const int unit = on ? 100 : 1;
    progressBar->setRange(stepMinimum * unit, stepMaximum * unit);
    progressBar->setValue((stepMinimum + steps) * unit);
}

void ProgressWidget::stop()
{
    if (futureWatcher)
        return;
    showShares(false);
    progressBar->reset();
    hide();
    running = false;
    if (!abortRequested)
        emit finished();
}

void ProgressWidget::begin(const QString &text)
{
    show();
    // The owner's layout gives a strip its width when it shows: the text is elided to that width.
    if (QWidget *owner = parentWidget(); owner && owner->layout())
        owner->layout()->activate();
    progressBar->setValue(progressBar->minimum());
    setText(text);
    running = true;
    emit started();
    QCoreApplication::processEvents();
}

void ProgressWidget::setText(const QString &text)
{
    fullText = text;
    elideText();
}

void ProgressWidget::elideText()
{
    // The bar and the spacer share what the strip has right of the button.
    layout->activate();
    const int shared = width() - progressBar->x();
    const int room = shared - progressBar->minimumWidth();
    const QFontMetrics metrics(progressBar->font());
    // The style draws the text inside the bar's frame and wraps what does not fit: a margin of
    // an average character on either side keeps it on one line where the strip has the room.
    const int margin = 2 * metrics.averageCharWidth();
    const QString elided = metrics.horizontalAdvance(fullText) <= room
        ? fullText
        : metrics.elidedText(fullText, Qt::ElideMiddle, room - margin);
    const int textRoom = elided.isEmpty() ? 0 : qMin(room, metrics.horizontalAdvance(elided) + margin);
    progressBar->setFormat(elided);
    // The bar grows to the width of its text and no further; the spacer holds the rest and gives
    // way when the strip narrows, so that the strip never holds its window at the width it had.
    progressBar->setMaximumWidth(progressBar->minimumWidth() + textRoom);
    spacer->changeSize(qMax(0, room - textRoom), 0, QSizePolicy::Preferred, QSizePolicy::Fixed);
    layout->invalidate();
    layout->activate();
}

void ProgressWidget::setRange(int minimum, int maximum)
{
    stepMinimum = minimum;
    stepMaximum = maximum;
    const int unit = shares ? 100 : 1;
    progressBar->setRange(minimum * unit, maximum * unit);
}

void ProgressWidget::setFormat(const QString &format)
{
    fullText.clear();
    progressBar->setMaximumWidth(QWIDGETSIZE_MAX);
    progressBar->setFormat(format);
}

bool ProgressWidget::isAborted() const
{
    return abortRequested;
}

bool ProgressWidget::isRunning() const
{
    return running;
}

const QProgressBar *ProgressWidget::bar() const
{
    return progressBar;
}

const QSpacerItem *ProgressWidget::spacerItem() const
{
    return spacer;
}

void ProgressWidget::abort()
{
    if (futureWatcher) {
        futureWatcher->cancel();
        setText(tr("canceling..."));
        abortRequested = true;
    } else {
        abortRequested = true;
        stop();
    }
    emit aborted();
}

void ProgressWidget::abortClicked()
{
    if (!futureWatcher) {
        abort();
        return;
    }
    if (futureWatcher->isCanceled() && !futureWatcher->isFinished()) {
        QMessageBox::information(parentWidget(), boxTitle(), tr("Current process is already cancelling..."),
                                 QMessageBox::Ok);
        return;
    }
    QPointer<QFutureWatcherBase> watcher = futureWatcher;
    watcher->pause();
    const int answer = QMessageBox::question(parentWidget(), boxTitle(), tr("Cancel the current process?"),
                                             QMessageBox::Yes | QMessageBox::No);
    // The box runs the event loop: the watcher may have gone or been replaced meanwhile.
    if (!watcher)
        return;
    if (answer != QMessageBox::Yes)
        watcher->resume();
    else if (watcher == futureWatcher)
        abort();
    else
        watcher->cancel();
}

void ProgressWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int height = event->size().height();
    if (height < abortButton->iconSize().height())
        abortButton->setIconSize(QSize(height, height));
    // A text set while the strip had another width is elided again to the room it has now.
    if (!fullText.isEmpty() && event->size().width() != event->oldSize().width())
        elideText();
}

void ProgressWidget::watcherStarted()
{
    show();
    progressBar->setRange(0, 0);
    emit started();
}

void ProgressWidget::watcherFinished()
{
    hide();
    emit finished();
}

QString ProgressWidget::boxTitle() const
{
    return parentWidget() ? parentWidget()->windowTitle() : QString();
}
