#ifndef OWNCOPYKEY_H
#define OWNCOPYKEY_H

#include <QObject>

class QWidget;

// The Copy key (Ctrl+C) pressed in a read-only text view copies the view's own selection: it
// claims the key before a window's Copy shortcut (the main window's Edit > Copy, which copies the
// active editor's selection) can take it. An editable view claims it by itself.
class OwnCopyKey : public QObject
{
    Q_OBJECT

public:
    // The claim lives as long as the widget.
    static void install(QWidget *view);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit OwnCopyKey(QObject *parent);
};

#endif // OWNCOPYKEY_H
