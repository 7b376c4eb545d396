/*
 * Turns a field's text red or back by replacing its palette; the way back drops any other palette
 * change set on it.
 */
#include "editor/warnedtext.h"

#include <QPalette>
#include <QWidget>

void WarnedText::show(QWidget *field, bool warned)
{
    if (!warned) {
        field->setPalette(QPalette());
        return;
    }
    QPalette red = field->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        red.setColor(group, QPalette::Text, Qt::red);
    field->setPalette(red);
}
