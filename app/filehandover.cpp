/*
 * Passes file names to the running instance and decides who opens them. send repeats three steps
 * until one settles the matter: see whether the primary lives, try to send, check the patience.
 * atStartUp turns the outcome into an exit code and shows a box for a refusal.
 */
#include "app/filehandover.h"

#include "app/singleapplication.h"
#include "app/singleapplicationprivate.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QMessageBox>
#include <QThread>

#include <cstdio>

namespace {

void complain(const QByteArray &text)
{
    std::fprintf(stderr, "%s\n", text.constData());
    std::fflush(stderr);
}

FileHandOver::Outcome notOpened(const QString &reason, QString *problem)
{
    complain("Corvale: " + reason.toUtf8());
    if (problem)
        *problem = reason;
    return FileHandOver::NotOpened;
}

} // namespace

const char *FileHandOver::failureText()
{
    return "Corvale: could not pass the files to the running instance; opening them in this one.";
}

QByteArray FileHandOver::message(const QStringList &arguments)
{
    QStringList paths;
    paths.reserve(arguments.size());
    // Made absolute here because the running instance can have another working directory.
    for (const QString &argument : arguments)
        paths.append(argument.isEmpty() ? argument : QFileInfo(argument).absoluteFilePath());
    return paths.join(QLatin1Char('\n')).toUtf8();
}

FileHandOver::Outcome FileHandOver::send(SingleApplication &application, const QStringList &arguments, int timeout,
                                         int patience, QString *problem)
{
    const QByteArray text = message(arguments);
    QElapsedTimer elapsed;
    elapsed.start();
    for (;;) {
        const qint64 primary = application.primaryProcessId();
        // Looked up anew in each round, so that a primary that ends during the wait leads to
        // opening the files here.
        const bool primaryLives = primary > 0 && !SingleApplicationPrivate::processIsGone(primary);
        if (!primaryLives) {
            complain(failureText());
            return OpenHere;
        }
        // Trying again would not shorten the text, so this ends at once.
        if (quint64(text.size()) > SingleApplication::MaximumFrameLength)
            return notOpened(QStringLiteral("the list of files is too long to pass to the running instance (process "
                                            "%1); they were not opened.")
                                 .arg(primary),
                             problem);
        if (application.sendToPrimary(text, timeout))
            return HandedOver;
        // Tested after the try, so that one is made even with a patience of 0. When each try uses
        // its full 200 ms, one starts every 250 ms: the twelfth ends at 2950 ms, the thirteenth at
        // 3200 and is the last for a patience of 3000.
        if (elapsed.elapsed() >= patience)
            return notOpened(
                QStringLiteral("the running instance (process %1) did not take the files; they were not opened.")
                    .arg(primary),
                problem);
        QThread::msleep(50);
    }
}

int FileHandOver::atStartUp(SingleApplication &application, const QStringList &files)
{
    QString problem;
    switch (send(application, files, 100, 3000, &problem)) {
    case HandedOver:
        return 0;
    case OpenHere:
        return -1;
    case NotOpened:
        break;
    }
    // The reasons begin with a small letter because they follow "Corvale: " on stderr. NotOpened
    // comes with a reason, so there is a first character.
    problem[0] = problem.at(0).toUpper();
    QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(), problem, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
    return 1;
}
