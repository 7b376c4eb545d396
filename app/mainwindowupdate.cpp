// MainWindow: the update check, at start-up and from the Help menu.

#include "app/mainwindow.h"

#include "app/dweb.h"
#include "app/dwebresponse.h"
#include "core/settings/settingstable.h"

#include <QByteArray>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QMessageAuthenticationCode>
#include <QMessageBox>
#include <QPalette>
#include <QStatusBar>
#include <QUuid>
#include <QVersionNumber>

namespace {

// Shared with the update service; it ships in every copy, so it proves nothing and is no secret.
// Still, it is never shown or logged.
const char defaultUpdateKey[] = "45afb65b650c136ff2d1966e297628b4ec6025cc1d476b8be63317afa4e1fd89";
const char defaultDownloadPage[] = "https://corvale.example/download/";
const char defaultSiteName[] = "corvale.example";

QString setting(const char *name, const char *defaultValue)
{
    return SettingsTable::updateSetting(QLatin1String(name), QString::fromLatin1(defaultValue));
}

// A link to the download page; the address and text are ours, from the settings.
QString downloadLink(const QString &text)
{
    return QStringLiteral("<a href=\"%1\">%2</a>")
        .arg(setting("downloadPage", defaultDownloadPage).toHtmlEscaped(), text.toHtmlEscaped());
}

// An invalid reply as its box shows it: no more than the start of what the server sent.
QString shownReply(const QString &text)
{
    const int shownLength = 200;
    return text.size() > shownLength ? text.left(shownLength) + QStringLiteral("...") : text;
}

// The identifier of this installation, made at its first check.
QString installationId()
{
    QString id = SettingsTable::updateSetting(QStringLiteral("installationId"));
    if (id.isEmpty()) {
        id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        SettingsTable::setUpdateSetting(QStringLiteral("installationId"), id);
    }
    return id;
}

} // namespace

void MainWindow::startupCheckForUpdate()
{
    if (SettingsTable::checkUpdate())
        checkForUpdate(true);
}

void MainWindow::on_actionHelpCheckUpdate_triggered()
{
    QMessageBox box(QMessageBox::Information, QCoreApplication::applicationName() + tr(" - Check for Update"),
                    tr("The application will now go online to check for an updated version."),
                    QMessageBox::Ok | QMessageBox::Cancel, this);
    auto *checkOnStartup = new QCheckBox(tr("Check on Startup"));
    checkOnStartup->setChecked(SettingsTable::checkUpdate());
    box.setCheckBox(checkOnStartup);
    if (box.exec() == QMessageBox::Ok)
        checkForUpdate(false);
    SettingsTable::setCheckUpdate(checkOnStartup->isChecked());
}

void MainWindow::checkForUpdate(bool silent)
{
    statusBar()->showMessage(tr("Checking for updates..."));

    const QByteArray payload = (QStringLiteral("Corvale v") + QCoreApplication::applicationVersion()
                                + QStringLiteral(":~:") + installationId())
                                   .toUtf8();
    const QByteArray key = setting("key", defaultUpdateKey).toUtf8();
    const QByteArray signature = QMessageAuthenticationCode::hash(payload, key, QCryptographicHash::Sha256);
    const auto encoding = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
    const QString pathAndQuery = QStringLiteral("update?cvm=") + QString::fromLatin1(payload.toBase64(encoding))
        + QStringLiteral("&cvs=") + QString::fromLatin1(signature.toBase64(encoding));

    DWebResponse *response = web->fetch(pathAndQuery);
    connect(response, &DWebResponse::completed, this,
            [this, silent](const QString &text) { onUpdateReply(text, silent); });
}

void MainWindow::onUpdateReply(const QString &text, bool silent)
{
    // The reply is shown as text: only the new-version box is rich text, and it shows the version
    // read from the reply, nothing else of it.
    const auto report = [this, silent](QMessageBox::Icon icon, const QString &message, const QString &boxText,
                                       Qt::TextFormat format) {
        showStatusMessage(message);
        if (silent)
            return;
        QMessageBox box(icon, QCoreApplication::applicationName(), boxText, QMessageBox::Ok, this);
        box.setTextFormat(format);
        box.exec();
    };

    if (text.startsWith(QLatin1String("error: "))) {
        const QString message = QString(text).replace(QLatin1String("error: "), tr("Error checking for update:\n"));
        report(QMessageBox::Warning, message, message, Qt::PlainText);
        return;
    }

    const QVersionNumber version = QVersionNumber::fromString(text);
    if (version.isNull()) {
        const QString message = tr("Error checking for update: \nInvalid response: ") + shownReply(text);
        report(QMessageBox::Warning, message, message, Qt::PlainText);
        return;
    }

    const QString running = QCoreApplication::applicationVersion();
    if (QVersionNumber::compare(version, QVersionNumber::fromString(running)) <= 0) {
        const QString message = tr("Current version is up-to-date.");
        report(QMessageBox::Information, message, message, Qt::PlainText);
        return;
    }

    updateLabel->setTextFormat(Qt::RichText);
    updateLabel->setText(downloadLink(tr("Update Available...")) + QLatin1Char(' '));
    updateLabel->setTextInteractionFlags(Qt::TextBrowserInteraction);
    updateLabel->setOpenExternalLinks(true);
    updateLabel->setForegroundRole(QPalette::Link);

    const QString siteName = setting("siteName", defaultSiteName);
    report(QMessageBox::Information, tr("New version available"),
           tr("New version available from ") + downloadLink(siteName)
               + tr("<br>Current version: %1<br>Updated version: %2").arg(running.toHtmlEscaped(), version.toString()),
           Qt::RichText);
}
