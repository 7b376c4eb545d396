#ifndef SETTINGBINDINGS_H
#define SETTINGBINDINGS_H

#include "core/settings/settingbinding.h"

#include <QStringList>
#include <QVector>

#include <initializer_list>

// The settings an owner keeps as bindings, loaded and saved in the order they were added.
class SettingBindings
{
public:
    SettingBindings() = default;
    SettingBindings(std::initializer_list<SettingBinding> bindings);

    SettingBindings &operator<<(const SettingBinding &binding);
    SettingBindings &operator<<(const SettingBindings &others);

    QStringList keys() const;
    void load(const QSettings &settings) const;
    void save(QSettings &settings) const;

private:
    QVector<SettingBinding> bindings;
};

#endif // SETTINGBINDINGS_H
