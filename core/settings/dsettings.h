#ifndef DSETTINGS_H
#define DSETTINGS_H

#include <QSettings>

// The settings file "Corvale.ini" beside the executable. Build one on the stack where a key is
// needed; a write is visible to instances built after the writing one was destroyed.
class DSettings : public QSettings
{
    Q_OBJECT

public:
    explicit DSettings(QObject *parent = nullptr);

    // Full path of the settings file (QSettings::fileName() of every instance).
    static QString settingsFilePath();
};

#endif // DSETTINGS_H
