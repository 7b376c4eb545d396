#ifndef CLICKLABEL_H
#define CLICKLABEL_H

#include <QLabel>

// A status-bar label that reacts to a double-click and shows an active or inactive state by its
// text colour: the application palette's window-text colour when active, its disabled colour
// when not. A toggling label switches its state on a double-click before it reports it.
class ClickLabel : public QLabel
{
    Q_OBJECT

public:
    ClickLabel(const QString &text, bool toggles, QWidget *parent = nullptr);

    bool isActive() const { return active; }
    bool toggles() const { return toggling; }

    // The style sheet that shows a state: "color : " and the colour's "#rrggbb" name.
    static QString styleSheetFor(bool active);

public slots:
    // Shows the state; emits nothing.
    void setActive(bool active);

signals:
    // Emitted on every double-click with the state after the click.
    void triggered(bool active);

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    const bool toggling;
    bool active = false;
};

#endif // CLICKLABEL_H
