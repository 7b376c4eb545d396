/*
 * Carries one value between QSettings and the program through two callbacks. Both are called
 * unchecked, so neither may be empty: calling an empty std::function throws
 * std::bad_function_call.
 */
#include "core/settings/settingbinding.h"

#include <QSettings>

SettingBinding::SettingBinding(const QString &key, const QVariant &defaultValue, Setter setter, Getter getter)
    : settingKey(key), defaultValue(defaultValue), setter(std::move(setter)), getter(std::move(getter))
{
}

const QString &SettingBinding::key() const
{
    return settingKey;
}

void SettingBinding::load(const QSettings &settings) const
{
    setter(defaultValue.isValid() ? settings.value(settingKey, defaultValue) : settings.value(settingKey));
}

void SettingBinding::save(QSettings &settings) const
{
    settings.setValue(settingKey, getter());
}
