#ifndef RETURNMOVESFOCUS_H
#define RETURNMOVESFOCUS_H

#include <QList>
#include <QObject>

#include <functional>

class QWidget;

// Return or Enter (with any modifiers, keypad Enter too) in a field of a dialog moves the focus to
// the next control in the tab order, after the last one back to the first, instead of reaching the
// dialog, where it would press the default button. An event filter on the dialog, or on the part of
// it that holds the fields, so that the field itself has seen the key first (a spin box stores its
// value, a line edit reports returnPressed). Every other key, and Return outside the fields, goes on
// as before.
class ReturnMovesFocus : public QObject
{
    Q_OBJECT

public:
    // Whether the host's focus widget is a field.
    using FieldTest = std::function<bool(const QWidget *focus)>;

    // The fields are the widgets given: the focus widget is one of them or inside one.
    static ReturnMovesFocus *install(QWidget *host, const QList<QWidget *> &fields);
    static ReturnMovesFocus *install(QWidget *host, FieldTest isField);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ReturnMovesFocus(QWidget *host, FieldTest isField);

    QWidget *host;
    FieldTest isField;
};

#endif // RETURNMOVESFOCUS_H
