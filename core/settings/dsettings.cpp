/*
 * Points QSettings at an INI file located through QCoreApplication, which must exist first.
 */
#include "core/settings/dsettings.h"

#include <QCoreApplication>

DSettings::DSettings(QObject *parent) : QSettings(settingsFilePath(), QSettings::IniFormat, parent) { }

QString DSettings::settingsFilePath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/Corvale.ini");
}
