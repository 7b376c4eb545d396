#ifndef PROGRESSWINDOWFRAME_H
#define PROGRESSWINDOWFRAME_H

class QDialog;

// The frame of a progress window: a title and, where the window can be cancelled, a close button;
// no minimize or maximize button (a maximized one covered the screen with one line of text).
class ProgressWindowFrame
{
public:
    static void apply(QDialog *window, bool closable);
};

#endif // PROGRESSWINDOWFRAME_H
