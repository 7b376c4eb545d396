#ifndef WARNEDTEXT_H
#define WARNEDTEXT_H

class QWidget;

// The text of a field in red while what it holds cannot be used, in every colour group; in the
// application's palette again once it can.
class WarnedText
{
public:
    static void show(QWidget *field, bool warned);
};

#endif // WARNEDTEXT_H
