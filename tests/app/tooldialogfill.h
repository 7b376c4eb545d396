#ifndef TOOLDIALOGFILL_H
#define TOOLDIALOGFILL_H

#include "search/scopebox.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

// Fills a tool dialog by the object names of its controls, as a user does.
class ToolDialogFill
{
public:
    // The named child; a missing one ends the test program.
    template<typename T> static T *child(QWidget *parent, const char *name)
    {
        T *found = parent->findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("no %s in %s", name, qPrintable(parent->objectName()));
        return found;
    }

    static void chooseScope(QWidget *dialog, ScopeBox::Scope scope)
    {
        child<ScopeBox>(dialog, "scopeBox")->setCurrentScope(scope);
    }

    // Clicks the box or button when its check state is not the one wanted.
    static void setChecked(QWidget *dialog, const char *name, bool checked)
    {
        auto *button = child<QAbstractButton>(dialog, name);
        if (button->isChecked() != checked)
            button->click();
    }

    static void clickOk(QWidget *dialog)
    {
        child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click();
    }
};

#endif // TOOLDIALOGFILL_H
