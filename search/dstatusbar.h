#ifndef DSTATUSBAR_H
#define DSTATUSBAR_H

#include <QStatusBar>
#include <QString>

// A status bar that shows long messages elided in the middle and announces each one in full.
class DStatusBar : public QStatusBar
{
    Q_OBJECT

public:
    explicit DStatusBar(QWidget *parent = nullptr);

    // The whole text of the message shown; empty while none is.
    QString fullMessage() const;

public slots:
    void showFullMessage(const QString &text, int timeout = 0);

signals:
    void fullMessageChanged(const QString &text);

private:
    QString shownText;
};

#endif // DSTATUSBAR_H
