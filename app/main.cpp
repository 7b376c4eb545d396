#include "app/commandline.h"
#include "app/filehandover.h"
#include "app/mainwindow.h"
#include "app/messagehandler.h"
#include "app/myapplication.h"
#include "app/theme.h"
#include "core/corvaleaddresses.h"
#include "app/heapsettings.h"
#include "core/settings/settingstable.h"

#include <QCoreApplication>
#include <QIcon>
#include <QLocale>
#include <QPixmap>
#include <QSplashScreen>
#include <QStringList>
#include <QTextStream>
#include <QTimer>
#include <QTranslator>

#include <cstdio>
#include <memory>

namespace {

const char applicationVersion[] = "1.2.1";

// "-h"/"--help" and "-v"/"--version" print without building the GUI, so they also answer on a
// terminal without a display.
bool answerOptions(int &argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QTextStream out(stdout);
    return CommandLine::answer(QCoreApplication::arguments(), QString::fromLatin1(applicationVersion), out);
}

void showSplashMessage(QSplashScreen &splash, const QString &message)
{
    splash.showMessage(message, Qt::AlignBottom, Qt::black);
    QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char *argv[])
{
    HeapSettings::keepFreedMemoryLittle();
    if (answerOptions(argc, argv))
        return 0;

    Q_INIT_RESOURCE(mainwindow);
    // Joins the group of this user and installation before the identity is set below, so the
    // group's name sees the program's file name only.
    auto application = std::make_unique<MyApplication>(argc, argv, true, SingleApplication::User, 100, QString());
    auto handler = std::make_unique<MessageHandler>();
    if (application->isPrimaryInstance())
        QObject::connect(application.get(), &SingleApplication::receivedMessage, handler.get(),
                         &MessageHandler::receivedMessage);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/icon.png")));
    QCoreApplication::setOrganizationName(QStringLiteral("Varnek"));
    QCoreApplication::setOrganizationDomain(QLatin1String(CorvaleAddresses::webSite));
    QCoreApplication::setApplicationName(QStringLiteral("Corvale"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(applicationVersion));

    // A second start with files hands them to the running instance; it opens them itself only
    // when no primary runs any more, like a start without files.
    const QStringList files = QCoreApplication::arguments().mid(1);
    if (application->isSecondaryInstance() && !files.isEmpty()) {
        const int code = FileHandOver::atStartUp(*application, files);
        if (code >= 0)
            return code;
    }

    auto splash
        = std::make_unique<QSplashScreen>(QPixmap(QStringLiteral(":/icons/splash.png")), Qt::WindowStaysOnTopHint);
    splash->setEnabled(false);
    splash->show();
    showSplashMessage(*splash, QStringLiteral("Initializing..."));

    auto translator = std::make_unique<QTranslator>();
    if (translator->load(QLocale(), QStringLiteral("corvale"), QStringLiteral("_"), QStringLiteral(":/translations")))
        QCoreApplication::installTranslator(translator.get());

    Theme::apply(*application, SettingsTable::theme());

    auto window = std::make_unique<MainWindow>();
    showSplashMessage(*splash, QStringLiteral("Loading..."));
    window->show();
    QTimer::singleShot(1000, splash.get(), &QWidget::close);

    // Lists that arrived while the splash ran wait in the handler until now.
    handler->setReceiver(window.get());
    if (!files.isEmpty())
        window->addFiles(files);
    window->startupCheckForUpdate();

    const int code = QCoreApplication::exec();
    window.reset();
    translator.reset();
    splash.reset();
    handler.reset();
    application.reset();
    return code;
}
