#include "app/commandline.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral("1.2.1"));
    QTextStream out(stdout);
    if (CommandLine::answer(QCoreApplication::arguments(), QCoreApplication::applicationVersion(), out))
        return 0;
    return 0;
}
