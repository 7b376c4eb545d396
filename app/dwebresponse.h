#ifndef DWEBRESPONSE_H
#define DWEBRESPONSE_H

#include <QList>
#include <QObject>
#include <QString>

class HttpGet;
class QSslError;
class QTimer;
class QWidget;

// One request of the update client: a deadline per attempt that covers the whole reply, headers
// included, the SSL prompt, and one completed signal with the trimmed body or a text that begins
// "error: ". At the deadline or the size bound the attempt is aborted and its connection closed.
// The one retry is made by whoever answers redirectFailed, through setReply.
class DWebResponse : public QObject
{
    Q_OBJECT

public:
    // A body larger than this aborts its attempt.
    static constexpr qint64 maximumBodySize = 64 * 1024;

    DWebResponse(QWidget *dialogParent, QObject *parent);

    // Makes the reply the current one and starts it; a reply current before is dropped and aborted.
    void setReply(HttpGet *newReply);

    QWidget *const dialogParent;
    HttpGet *reply = nullptr;
    bool redirected = false;
    bool retried = false;
    QString text;
    // Time-out of each attempt, in milliseconds.
    int timeout = 15000;

signals:
    void completed(const QString &text);
    // The first attempt failed without a redirect.
    void redirectFailed();

private:
    void promptSslErrors(HttpGet *sslReply, const QList<QSslError> &errors);
    void complete(HttpGet *finished);
    static QString bodyText(const HttpGet *finished);

    QTimer *timer = nullptr;
};

#endif // DWEBRESPONSE_H
