#include "app/dweb.h"

#include "app/dwebresponse.h"
#include "core/dsettings.h"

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
    const DSettings settings;
    const QUrl address(settings.value(QStringLiteral("update/address"), QString::fromLatin1(defaultAddress)).toString()
                           + pathAndQuery,
                       QUrl::TolerantMode);
    const QUrl retryAddress(
        settings.value(QStringLiteral("update/retryAddress"), QString::fromLatin1(defaultRetryAddress)).toString()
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
