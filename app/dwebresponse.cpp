#include "app/dwebresponse.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QNetworkReply>
#include <QPointer>
#include <QSslError>
#include <QTimer>
#include <QVariant>

DWebResponse::DWebResponse(QWidget *dialogParent, QObject *parent) : QObject(parent), dialogParent(dialogParent) { }

void DWebResponse::setReply(QNetworkReply *newReply)
{
    if (reply) {
        reply->disconnect();
        reply->abort();
        reply->deleteLater();
        redirected = false;
        retried = true;
    }
    if (timer) {
        timer->stop();
        timer->deleteLater();
    }
    reply = newReply;
    tooLarge = false;

    timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(timeout);
    connect(timer, &QTimer::timeout, newReply, &QNetworkReply::abort);
    timer->start();

    connect(newReply, &QNetworkReply::sslErrors, this,
            [this, newReply](const QList<QSslError> &errors) { promptSslErrors(newReply, errors); });
    connect(newReply, &QNetworkReply::redirected, this, [this] { redirected = true; });
    connect(newReply, &QNetworkReply::metaDataChanged, this, [this, newReply] {
        checkSize(newReply, newReply->header(QNetworkRequest::ContentLengthHeader).toLongLong());
    });
    connect(newReply, &QNetworkReply::readyRead, this,
            [this, newReply] { checkSize(newReply, newReply->bytesAvailable()); });
    connect(newReply, &QNetworkReply::finished, this, [this, newReply] { complete(newReply); });
}

void DWebResponse::promptSslErrors(QNetworkReply *sslReply, const QList<QSslError> &errors)
{
    QPointer<QTimer> attemptTimer = timer;
    attemptTimer->stop();

    QString message = tr("Your connection is not private.\nPlease review the SSL errors below before continuing...\n");
    for (const QSslError &error : errors)
        message += QLatin1Char('\n') + error.errorString();
    QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(), message,
                    QMessageBox::Ignore | QMessageBox::Abort, dialogParent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Abort);
    QPointer<QNetworkReply> guarded = sslReply;
    const int answer = box.exec();

    // The reply may have ended, or been replaced, while the box was open.
    if (!guarded || guarded->isFinished())
        return;
    if (answer == QMessageBox::Ignore)
        guarded->ignoreSslErrors();
    if (attemptTimer)
        attemptTimer->start();
}

void DWebResponse::checkSize(QNetworkReply *sizedReply, qint64 size)
{
    if (size <= maximumBodySize || sizedReply->isFinished())
        return;
    tooLarge = true;
    sizedReply->abort();
}

void DWebResponse::complete(QNetworkReply *finished)
{
    if (timer) {
        timer->stop();
        timer->deleteLater();
        timer = nullptr;
    }

    const QNetworkReply::NetworkError error = finished->error();
    if (!retried && error != QNetworkReply::NoError && !redirected)
        emit redirectFailed();
    if (finished != reply)
        return;

    if (tooLarge)
        text = QStringLiteral("error: the reply is too large.");
    else if (error == QNetworkReply::NoError)
        text = bodyText(finished);
    else if (error == QNetworkReply::OperationCanceledError)
        text = QStringLiteral("error: connection timed-out.");
    else
        text = QStringLiteral("error: ") + finished->errorString().remove(finished->url().toString());

    emit completed(text);
    reply->deleteLater();
    deleteLater();
}

QString DWebResponse::bodyText(QNetworkReply *finished)
{
    QByteArray body = finished->readAll();
    const int end = body.indexOf('\0');
    if (end >= 0)
        body.truncate(end);
    return QString::fromUtf8(body).trimmed();
}
