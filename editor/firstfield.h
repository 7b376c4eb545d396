#ifndef FIRSTFIELD_H
#define FIRSTFIELD_H

class QWidget;

// The field a user types into first in a window: the first control in its tab order that takes
// text (a writable line edit, text box or spin box, an editable combo box) or keys (a list, tree or
// table), and that can have the focus now (shown, enabled, not read-only).
class FirstField
{
public:
    // Null when the window has none.
    static QWidget *of(QWidget *window);
    // Gives the first field the focus, with its text selected so that typing replaces it. False
    // when the window has none: the first control of its tab order gets the focus when the window
    // is activated, as at its first showing.
    static bool focus(QWidget *window);
};

#endif // FIRSTFIELD_H
