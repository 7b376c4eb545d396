#ifndef SETTINGBINDING_H
#define SETTINGBINDING_H

#include <QString>
#include <QVariant>

#include <functional>

class QSettings;

// One settings key bound to a value of the program: loading reads the key (with its default when
// it is missing) and hands the value to the setter; saving stores what the getter gives.
class SettingBinding
{
public:
    using Setter = std::function<void(const QVariant &value)>;
    using Getter = std::function<QVariant()>;

    // An invalid default reads a missing key as an invalid value (0, false or empty).
    SettingBinding(const QString &key, const QVariant &defaultValue, Setter setter, Getter getter);

    const QString &key() const;
    void load(const QSettings &settings) const;
    void save(QSettings &settings) const;

private:
    QString settingKey;
    QVariant defaultValue;
    Setter setter;
    Getter getter;
};

#endif // SETTINGBINDING_H
