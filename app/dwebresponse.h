#ifndef DWEBRESPONSE_H
#define DWEBRESPONSE_H

#include <QList>
#include <QObject>
#include <QString>

class QNetworkReply;
class QSslError;
class QTimer;
class QWidget;

// One request of the update client: a time-out per attempt, the SSL prompt, and one completed
// signal with the trimmed body or a text that begins "error: ". The one retry is made by whoever
// answers redirectFailed, through setReply.
class DWebResponse : public QObject
{
    Q_OBJECT

public:
    // A body larger than this aborts its attempt.
    static constexpr qint64 maximumBodySize = 64 * 1024;

    DWebResponse(QWidget *dialogParent, QObject *parent);

    // Makes the reply the current one; a reply current before is dropped and aborted.
    void setReply(QNetworkReply *newReply);

    QWidget *const dialogParent;
    QNetworkReply *reply = nullptr;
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
    void promptSslErrors(QNetworkReply *sslReply, const QList<QSslError> &errors);
    void checkSize(QNetworkReply *sizedReply, qint64 size);
    void complete(QNetworkReply *finished);
    static QString bodyText(QNetworkReply *finished);

    QTimer *timer = nullptr;
    bool tooLarge = false;
};

#endif // DWEBRESPONSE_H
