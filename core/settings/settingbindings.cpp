/*
 * Keeps an ordered list of bindings and hands each load, save or key query on to them one after
 * another.
 */
#include "core/settings/settingbindings.h"

SettingBindings::SettingBindings(std::initializer_list<SettingBinding> bindings) : bindings(bindings) { }

SettingBindings &SettingBindings::operator<<(const SettingBinding &binding)
{
    bindings.append(binding);
    return *this;
}

// Duplicates are kept: a key bound in both lists appears twice in keys() and is saved twice, the
// later binding last.
SettingBindings &SettingBindings::operator<<(const SettingBindings &others)
{
    bindings += others.bindings;
    return *this;
}

QStringList SettingBindings::keys() const
{
    QStringList keys;
    for (const SettingBinding &binding : bindings)
        keys << binding.key();
    return keys;
}

void SettingBindings::load(const QSettings &settings) const
{
    for (const SettingBinding &binding : bindings)
        binding.load(settings);
}

void SettingBindings::save(QSettings &settings) const
{
    for (const SettingBinding &binding : bindings)
        binding.save(settings);
}
