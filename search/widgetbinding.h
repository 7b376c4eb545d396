#ifndef WIDGETBINDING_H
#define WIDGETBINDING_H

#include "core/settings/settingbinding.h"

class QAbstractButton;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QSpinBox;

// Settings bound to the controls of a dialog: each control shows its key's value when the settings
// are loaded and gives its state back when they are saved.
class WidgetBinding
{
public:
    // What the entries of a history combo box are: paths (shown with native separators, stored
    // with '/') or texts kept as typed.
    enum HistoryEntries { Paths, Typed };
    // What a history shows once refilled: its first entry, the text it showed before, or that
    // text unless it was empty.
    enum HistoryText { FirstEntry, KeptText, KeptTextIfAny };

    // The check state of a check box or radio button (a radio button of an exclusive group is not
    // unchecked by a false value), or of a checkable group box.
    static SettingBinding checked(QAbstractButton *button, const QString &key, bool defaultValue = false);
    static SettingBinding checked(QGroupBox *box, const QString &key, bool defaultValue = false);
    // Two radio buttons: on is checked for true, off for false; true is stored when on is checked.
    static SettingBinding choice(QAbstractButton *on, QAbstractButton *off, const QString &key, bool defaultValue);
    // The current index of a combo box; bounded: within its entries.
    static SettingBinding index(QComboBox *combo, const QString &key, int defaultValue = 0);
    static SettingBinding boundedIndex(QComboBox *combo, const QString &key, int defaultValue = 0);
    static SettingBinding text(QLineEdit *edit, const QString &key);
    static SettingBinding value(QSpinBox *box, const QString &key, int defaultValue);
    // The entries of a history combo box as a string list, at most maxCount of them.
    static SettingBinding history(QComboBox *combo, const QString &key, HistoryEntries entries, HistoryText text,
                                  int maxCount);
};

#endif // WIDGETBINDING_H
