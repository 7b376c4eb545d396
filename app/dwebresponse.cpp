/*
 * Runs an update request and its possible retry, and reports one result. setReply starts an
 * attempt with a timer of its own, and the reply's finished signal leads to complete. There
 * redirectFailed offers the retry; whoever answers must call setReply before the signal returns,
 * because complete then compares the finished reply with the current one. The response deletes
 * itself after completed.
 */
#include "app/dwebresponse.h"

#include "app/httpget.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>
#include <QSslError>
#include <QTimer>
#include <QVariant>

namespace {

// An error text without the address, which carries the query: the blank before it goes too, so that
// no double blank is left where it stood.
QString withoutAddress(QString text, const QString &address)
{
    if (address.isEmpty())
        return text;
    // With the address A, "Host A not found" becomes "Host not found". The search goes on from the
    // cut, so that repeated addresses go too.
    for (int at = text.indexOf(address); at >= 0; at = text.indexOf(address, at)) {
        const int blank = at > 0 && text.at(at - 1) == QLatin1Char(' ') ? 1 : 0;
        at -= blank;
        text.remove(at, address.size() + blank);
    }
    return text;
}

} // namespace

DWebResponse::DWebResponse(QWidget *dialogParent, QObject *parent) : QObject(parent), dialogParent(dialogParent) { }

void DWebResponse::setReply(HttpGet *newReply)
{
    // Disconnected before the abort, so that the dropped reply can no longer reach complete. The
    // new reply counts as the retry, which keeps complete from offering another.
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
    // The response owns the reply from here. It is started last, when the timer and the
    // connections are in place.
    newReply->setParent(this);

    timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(timeout);
    connect(timer, &QTimer::timeout, newReply, &HttpGet::abort);
    timer->start();

    connect(newReply, &HttpGet::sslErrors, this,
            [this, newReply](const QList<QSslError> &errors) { promptSslErrors(newReply, errors); });
    connect(newReply, &HttpGet::redirected, this, [this] { redirected = true; });
    connect(newReply, &HttpGet::finished, this, [this, newReply] { complete(newReply); });
    newReply->start();
}

void DWebResponse::promptSslErrors(HttpGet *sslReply, const QList<QSslError> &errors)
{
    // The deadline rests while the user reads; the restart below gives the full time again. The
    // pointers are guarded because box.exec runs an event loop in which both objects can be
    // deleted.
    QPointer<QTimer> attemptTimer = timer;
    attemptTimer->stop();

    QString message = tr("Your connection is not private.\nPlease review the SSL errors below before continuing...\n");
    for (const QSslError &error : errors)
        message += QLatin1Char('\n') + error.errorString();
    QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(), message,
                    QMessageBox::Ignore | QMessageBox::Abort, dialogParent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Abort);
    QPointer<HttpGet> guarded = sslReply;
    const int answer = box.exec();

    // The reply may have ended, or been replaced, while the box was open.
    if (!guarded || guarded->isFinished())
        return;
    if (answer == QMessageBox::Ignore)
        guarded->ignoreSslErrors();
    if (attemptTimer)
        attemptTimer->start();
}

void DWebResponse::complete(HttpGet *finished)
{
    if (timer) {
        timer->stop();
        timer->deleteLater();
        timer = nullptr;
    }

    const HttpGet::Error error = finished->error();
    // A time-out or an oversized body counts as a failure too. When setReply answers, reply has
    // changed and the return below leaves the report to the retry; otherwise this attempt's error
    // is reported.
    if (!retried && error != HttpGet::NoError && !redirected)
        emit redirectFailed();
    if (finished != reply)
        return;

    if (error == HttpGet::TooLarge)
        text = QStringLiteral("error: the reply is too large.");
    else if (error == HttpGet::NoError)
        text = bodyText(finished);
    else if (error == HttpGet::Aborted)
        text = QStringLiteral("error: connection timed-out.");
    else
        text = QStringLiteral("error: ") + withoutAddress(finished->errorString(), finished->url().toString());

    emit completed(text);
    reply->deleteLater();
    deleteLater();
}

QString DWebResponse::bodyText(const HttpGet *finished)
{
    QByteArray body = finished->body();
    // The text ends at the first zero byte, as a C string does.
    const int end = body.indexOf('\0');
    if (end >= 0)
        body.truncate(end);
    return QString::fromUtf8(body).trimmed();
}
