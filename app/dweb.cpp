#include "app/dweb.h"

#include "app/dwebresponse.h"
#include "core/settingstable.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QWidget>

DWeb::DWeb(QObject *parent)
    : QObject(parent), dialogParent(qobject_cast<QWidget *>(parent)), manager(new QNetworkAccessManager(this))
{
}

DWebResponse *DWeb::fetch(const QString &pathAndQuery)
{
    const QUrl address(SettingsTable::updateSetting(QStringLiteral("address"), QString::fromLatin1(defaultAddress))
                           + pathAndQuery,
                       QUrl::TolerantMode);
    const QUrl retryAddress(
        SettingsTable::updateSetting(QStringLiteral("retryAddress"), QString::fromLatin1(defaultRetryAddress))
            + pathAndQuery,
        QUrl::TolerantMode);

    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);

    auto *response = new DWebResponse(dialogParent, this);
    response->timeout = timeout;
    // The retry follows no redirect.
    connect(
        response, &DWebResponse::redirectFailed, this,
        [this, response, retryAddress] { response->setReply(manager->get(QNetworkRequest(retryAddress))); },
        Qt::DirectConnection);
    response->setReply(manager->get(request));
    return response;
}
