/*
 * Keeps one check state per logical section beside the base header and draws and toggles it as a
 * box. setModel sizes the states and connects them to the model's row or column signals, whichever
 * the orientation calls for, so that the state at an index stays with its section. A mouse click
 * counts only when press and release fall into the same box; pressedSection carries the section
 * from one event to the other. Changes by code go through setChecked and send toggled, while
 * changes by the model send neither signal.
 */
#include "parse/checkableheaderview.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

CheckableHeaderView::CheckableHeaderView(Qt::Orientation orientation, QWidget *parent)
    : QHeaderView(orientation, parent),
      indicatorWidth(style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this)),
      indicatorHeight(style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, this))
{
}

void CheckableHeaderView::setChecked(bool checked, int section)
{
    // The check for an equal state also ends the round when two slots set each other's states.
    if (!isEnabled() || section < 0 || section >= states.size() || states.at(section) == checked)
        return;
    states[section] = checked;
    updateSection(section);
    emit toggled(checked, section);
}

bool CheckableHeaderView::isChecked(int section) const
{
    // A section outside the states counts as unchecked.
    return section >= 0 && section < states.size() && states.at(section);
}

QList<int> CheckableHeaderView::checkedSections() const
{
    QList<int> sections;
    for (int section = 0; section < states.size(); ++section) {
        if (states.at(section))
            sections.append(section);
    }
    return sections;
}

void CheckableHeaderView::setModel(QAbstractItemModel *newModel)
{
    if (newModel == model())
        return;
    // Only the connections made here are cut; the base class looks after its own.
    for (const QMetaObject::Connection &connection : qAsConst(modelConnections))
        disconnect(connection);
    modelConnections.clear();
    QHeaderView::setModel(newModel);
    // The count is read through model(), so the base class must hold the new model by now.
    resetStates();
    if (!newModel)
        return;
    const bool vertical = orientation() == Qt::Vertical;
    modelConnections = {
        connect(newModel, vertical ? &QAbstractItemModel::rowsInserted : &QAbstractItemModel::columnsInserted, this,
                &CheckableHeaderView::insertStates),
        connect(newModel, vertical ? &QAbstractItemModel::rowsRemoved : &QAbstractItemModel::columnsRemoved, this,
                &CheckableHeaderView::removeStates),
        connect(newModel, &QAbstractItemModel::modelReset, this, &CheckableHeaderView::resetStates),
    };
}

QSize CheckableHeaderView::sizeHint() const
{
    return QHeaderView::sizeHint() + QSize(indicatorWidth + margin, 0);
}

void CheckableHeaderView::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    // The base class may leave the painter changed; the box is drawn with the painter as it was
    // given.
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();

    QStyleOptionButton option;
    option.rect = QRect(rect.right() - indicatorWidth - margin, rect.top(), indicatorWidth, rect.height());
    option.state = isChecked(logicalIndex) ? QStyle::State_On : QStyle::State_Off;
    if (isEnabled())
        option.state |= QStyle::State_Enabled;
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, painter, this);
}

void CheckableHeaderView::mousePressEvent(QMouseEvent *event)
{
    const int section = sectionAtPosition(event->pos());
    // A press beside the box leaves -1, so that a release inside it toggles nothing.
    pressedSection = section >= 0 && checkArea(section).contains(event->pos()) ? section : -1;
    QHeaderView::mousePressEvent(event);
}

void CheckableHeaderView::mouseReleaseEvent(QMouseEvent *event)
{
    const int section = sectionAtPosition(event->pos());
    if (section >= 0 && section == pressedSection && section < states.size()
        && checkArea(section).contains(event->pos())) {
        const bool checked = !states.at(section);
        // The state is stored before the signals go out, so a slot that asks isChecked gets the
        // new one.
        states[section] = checked;
        updateSection(section);
        emit toggled(checked, section);
        emit clicked2(checked, section);
    }
    pressedSection = -1;
    QHeaderView::mouseReleaseEvent(event);
}

void CheckableHeaderView::resetStates()
{
    const QAbstractItemModel *source = model();
    const int count = !source ? 0 : orientation() == Qt::Vertical ? source->rowCount() : source->columnCount();
    states = QVector<bool>(count, true);
}

void CheckableHeaderView::insertStates(const QModelIndex &parent, int first, int last)
{
    // Only top-level rows or columns are sections; first may equal the size, which appends.
    if (parent.isValid() || first < 0 || first > states.size() || last < first)
        return;
    // With 5 states, inserting 2 to 3 puts two checked ones there and moves the old section 2 to
    // 4.
    states.insert(first, last - first + 1, true);
}

void CheckableHeaderView::removeStates(const QModelIndex &parent, int first, int last)
{
    // Unlike an insertion, a removal must lie wholly within the states, or it is ignored.
    if (parent.isValid() || first < 0 || last < first || last >= states.size())
        return;
    states.remove(first, last - first + 1);
}

int CheckableHeaderView::sectionAtPosition(const QPoint &position) const
{
    return logicalIndexAt(orientation() == Qt::Horizontal ? position.x() : position.y());
}

QRect CheckableHeaderView::checkArea(int section) const
{
    // The viewport position takes scrolling into account, as the mouse positions do.
    const int start = sectionViewportPosition(section);
    const int size = sectionSize(section);
    // At width 60 with a 16 by 16 indicator and margin 2, the box of a row from 30 of height 24
    // begins at x 42 and y 34.
    if (orientation() == Qt::Vertical)
        return QRect(width() - indicatorWidth - margin, start + (size - indicatorHeight) / 2, indicatorWidth,
                     indicatorHeight);
    return QRect(start + size - indicatorWidth - margin, (height() - indicatorHeight) / 2, indicatorWidth,
                 indicatorHeight);
}
