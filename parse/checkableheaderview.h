#ifndef CHECKABLEHEADERVIEW_H
#define CHECKABLEHEADERVIEW_H

#include <QHeaderView>
#include <QList>
#include <QVector>

// A header that gives every section (every row of a vertical header) a check box at its right
// end. The states follow the rows the model inserts and removes; new sections start checked.
class CheckableHeaderView : public QHeaderView
{
    Q_OBJECT

public:
    explicit CheckableHeaderView(Qt::Orientation orientation, QWidget *parent = nullptr);

    // Stores the state of a section, repaints it and emits toggled; nothing while the header is
    // disabled, for a section outside the model or when the state is already the given one.
    void setChecked(bool checked, int section);
    bool isChecked(int section) const;
    QList<int> checkedSections() const;

    void setModel(QAbstractItemModel *model) override;
    QSize sizeHint() const override;

signals:
    void toggled(bool checked, int section);
    // Emitted after toggled when a mouse click inverted the state.
    void clicked2(bool checked, int section);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void resetStates();
    void insertStates(const QModelIndex &parent, int first, int last);
    void removeStates(const QModelIndex &parent, int first, int last);
    int sectionAtPosition(const QPoint &position) const;
    QRect checkArea(int section) const;

    QVector<bool> states;
    QList<QMetaObject::Connection> modelConnections;
    int indicatorWidth;
    int indicatorHeight;
    const int margin = 2;
    int pressedSection = -1;
};

#endif // CHECKABLEHEADERVIEW_H
