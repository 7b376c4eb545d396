#include "benchsupport.h"

#include "core/cardlibrary.h"
#include "core/dsettings.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <malloc.h>

#include <algorithm>

PaintCounter::PaintCounter(QWidget *viewport)
{
    viewport->installEventFilter(this);
}

bool PaintCounter::eventFilter(QObject *, QEvent *event)
{
    if (event->type() == QEvent::Paint)
        ++paints;
    return false;
}

void waitForPaint(const PaintCounter &counter, int before)
{
    while (counter.paints == before)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    for (int settled = 0; settled < 3;) {
        const int paints = counter.paints;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        settled = counter.paints == paints ? settled + 1 : 0;
    }
}

void sendKey(QWidget *widget, int key, Qt::KeyboardModifiers modifiers, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(widget, &release);
}

double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

qint64 heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

void useOffscreenByDefault()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

bool loadCardLibrary()
{
    {
        DSettings settings;
        if (!settings.contains(QStringLiteral("rezave/nastranVersion")))
            settings.setValue(QStringLiteral("rezave/nastranVersion"), QStringLiteral("NX Nastran 10"));
    }
    CardLibrary::rescanFolder();
    return CardLibrary::load();
}
