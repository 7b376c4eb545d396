/*
 * Builds the addresses of an update request and of its retry, and ties both attempts to one
 * response. The retry's HttpGet is made only when the response reports a failure, inside that
 * signal, so that it is already the current reply when the emit returns.
 */
#include "app/dweb.h"

#include "app/dwebresponse.h"
#include "core/settings/settingstable.h"

#include "app/httpget.h"

#include <QUrl>
#include <QWidget>

DWeb::DWeb(QObject *parent) : QObject(parent), dialogParent(qobject_cast<QWidget *>(parent)) { }

DWebResponse *DWeb::fetch(const QString &pathAndQuery)
{
    const QUrl address(SettingsTable::updateSetting(QStringLiteral("address"), QString::fromLatin1(defaultAddress))
                           + pathAndQuery,
                       QUrl::TolerantMode);
    const QUrl retryAddress(
        SettingsTable::updateSetting(QStringLiteral("retryAddress"), QString::fromLatin1(defaultRetryAddress))
            + pathAndQuery,
        QUrl::TolerantMode);

    auto *response = new DWebResponse(dialogParent, this);
    // Set before setReply, which starts the attempt's timer with it.
    response->timeout = timeout;
    // The first request follows redirects, except from HTTPS to HTTP; the retry follows none.
    connect(
        response, &DWebResponse::redirectFailed, this,
        [response, retryAddress] {
            response->setReply(new HttpGet(retryAddress, false, DWebResponse::maximumBodySize));
        },
        Qt::DirectConnection);
    response->setReply(new HttpGet(address, true, DWebResponse::maximumBodySize));
    return response;
}
