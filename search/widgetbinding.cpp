/*
 * Builds each binding from a key, a default and two lambdas, one putting a stored value into the
 * control and one reading it back. The lambdas hold plain pointers, so a binding must not be used
 * once its controls are destroyed.
 */
#include "search/widgetbinding.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QSpinBox>

SettingBinding WidgetBinding::checked(QAbstractButton *button, const QString &key, bool defaultValue)
{
    return {key, defaultValue, [button](const QVariant &value) { button->setChecked(value.toBool()); },
            [button]() { return button->isChecked(); }};
}

SettingBinding WidgetBinding::checked(QGroupBox *box, const QString &key, bool defaultValue)
{
    return {key, defaultValue, [box](const QVariant &value) { box->setChecked(value.toBool()); },
            [box]() { return box->isChecked(); }};
}

SettingBinding WidgetBinding::choice(QAbstractButton *on, QAbstractButton *off, const QString &key, bool defaultValue)
{
    // A false value checks the off button instead of unchecking the on button, which an exclusive
    // group would ignore. Only the on button is read back, so false is stored also when neither is
    // checked.
    return {key, defaultValue, [on, off](const QVariant &value) { (value.toBool() ? on : off)->setChecked(true); },
            [on]() { return on->isChecked(); }};
}

SettingBinding WidgetBinding::index(QComboBox *combo, const QString &key, int defaultValue)
{
    return {key, defaultValue, [combo](const QVariant &value) { combo->setCurrentIndex(value.toInt()); },
            [combo]() { return combo->currentIndex(); }};
}

SettingBinding WidgetBinding::boundedIndex(QComboBox *combo, const QString &key, int defaultValue)
{
    // A stored index can outlast the entries it was saved for: with three entries, 7 selects index
    // 2 and -1 selects index 0.
    return {key, defaultValue,
            [combo](const QVariant &value) { combo->setCurrentIndex(qBound(0, value.toInt(), combo->count() - 1)); },
            [combo]() { return combo->currentIndex(); }};
}

SettingBinding WidgetBinding::text(QLineEdit *edit, const QString &key)
{
    return {key, QVariant(), [edit](const QVariant &value) { edit->setText(value.toString()); },
            [edit]() { return edit->text(); }};
}

SettingBinding WidgetBinding::value(QSpinBox *box, const QString &key, int defaultValue)
{
    return {key, defaultValue, [box](const QVariant &value) { box->setValue(value.toInt()); },
            [box]() { return box->value(); }};
}

SettingBinding WidgetBinding::history(QComboBox *combo, const QString &key, HistoryEntries entries, HistoryText text,
                                      int maxCount)
{
    const bool paths = entries == Paths;
    const auto setter = [combo, paths, text, maxCount](const QVariant &value) {
        // Read before clear(), which also empties the text of an editable box.
        const QString shown = combo->currentText();
        combo->clear();
        // Set before filling, because Qt ignores items added beyond the maximum: of a longer
        // stored list the first maxCount entries remain.
        combo->setMaxCount(maxCount);
        for (const QString &entry : value.toStringList())
            combo->addItem(paths ? QDir::toNativeSeparators(entry) : entry);
        // KeptTextIfAny with an empty text takes neither branch, so the box keeps the selection
        // that filling it produced.
        if (text == KeptText || (text == KeptTextIfAny && !shown.isEmpty()))
            combo->setCurrentText(shown);
        else if (text == FirstEntry && combo->count() > 0)
            combo->setCurrentIndex(0);
    };
    const auto getter = [combo, paths]() {
        QStringList stored;
        // Only the items are stored; text typed into the box but not added as an item is not part
        // of the list.
        for (int i = 0; i < combo->count(); ++i)
            stored << (paths ? QDir::fromNativeSeparators(combo->itemText(i)) : combo->itemText(i));
        return stored;
    };
    return {key, QVariant(), setter, getter};
}
