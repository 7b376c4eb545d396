/*
 * Puts a small push button into a header section and joins its drop-down menu to the proxy's
 * filter of that column. Opening the menu copies the proxy's pattern and value list into it; the
 * menu's signals carry the user's choice back, after which the icon is chosen anew. The proxy is
 * held weakly, so each use tests it for null.
 */
#include "modeltree/dmodelheaderfilterbutton.h"

#include "modeltree/dmodel.h"
#include "modeltree/dmodelheaderfilterbuttonmenu.h"
#include "modeltree/dproxymodel.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionHeader>

DModelHeaderFilterButton::DModelHeaderFilterButton(int column, QHeaderView *header, DProxyModel *proxyModel)
    : QPushButton(header), header(header), proxy(proxyModel), filterColumn(column)
{
    setIcon(QIcon(QStringLiteral(":/icons/filteroff_16.png")));
    setStyleSheet(QStringLiteral("QPushButton { background-color: none; border: none; }"
                                 "QPushButton:hover { border: 1px solid palette(mid); }"
                                 "QPushButton::menu-indicator{ width: 0px; }"));
    const QString title = header->model() ? header->model()->headerData(column, Qt::Horizontal).toString() : QString();
    setToolTip(tr("Filter '%1'").arg(title));

    // Gathered once, when the button is made; without a DModel behind the proxy the list stays
    // empty and the menu offers the text field alone.
    QStringList values;
    if (const auto *cards = proxy ? qobject_cast<const DModel *>(proxy->sourceModel()) : nullptr)
        values = cards->columnValues(column);
    valueMenu = new DModelHeaderFilterButtonMenu(values, this);
    setMenu(valueMenu);

    connect(valueMenu, &QMenu::aboutToShow, this, [this] {
        if (!proxy)
            return;
        // Set anew at each opening, so edits left unapplied are gone the next time.
        valueMenu->lineEdit()->setText(proxy->filterPattern(filterColumn));
        valueMenu->setCheckStates(proxy->filterList(filterColumn));
    });
    connect(valueMenu, &DModelHeaderFilterButtonMenu::filterPatternUpdated, this, [this](const QString &pattern) {
        if (proxy)
            proxy->setFilterPattern(filterColumn, pattern);
        updateIcon();
    });
    connect(valueMenu, &DModelHeaderFilterButtonMenu::filterListUpdated, this, [this](const QStringList &list) {
        if (proxy)
            proxy->setFilterList(filterColumn, list);
        updateIcon();
    });
}

void DModelHeaderFilterButton::updateGeometry()
{
    const int start = header->sectionViewportPosition(filterColumn);
    int end = start + header->sectionSize(filterColumn);
    // Two thirds of the height left over by the 16 pixel button go above it: in a header 25 high,
    // y is 6 and 3 pixels remain below.
    const int y = (2 * (header->height() - 1) - 30) / 3;
    // The sorted section draws its arrow at its end: the button stands left of it.
    if (header->isSortIndicatorShown() && header->sortIndicatorSection() == filterColumn) {
        QStyleOptionHeader option;
        option.initFrom(header);
        option.state |= QStyle::State_Horizontal;
        option.rect = QRect(start, 0, header->sectionSize(filterColumn), header->height());
        option.sortIndicator = header->sortIndicatorOrder() == Qt::AscendingOrder ? QStyleOptionHeader::SortDown
                                                                                  : QStyleOptionHeader::SortUp;
        const QRect arrow = header->style()->subElementRect(QStyle::SE_HeaderArrow, &option, header);
        // Only an arrow that overlaps the button moves it: with end 100 and the arrow's left at
        // 84, end becomes 87 and the button spans 67 to 82.
        if (arrow.isValid() && arrow.left() < end - 5 && arrow.right() >= end - 20)
            end = qMin(end, arrow.left() + 3);
    }
    setGeometry(QRect(QPoint(end - 20, y), QPoint(end - 5, y + 15)));
}

void DModelHeaderFilterButton::updateIcon()
{
    const QStringList list = proxy ? proxy->filterList(filterColumn) : QStringList {QString()};
    // An empty list accepts nothing and so counts as a filter; a list that starts with an empty
    // string stands for all values.
    const bool off
        = (!proxy || proxy->filterPattern(filterColumn).isEmpty()) && !list.isEmpty() && list.first().isEmpty();
    setIcon(QIcon(off ? QStringLiteral(":/icons/filteroff_16.png") : QStringLiteral(":/icons/filter16.png")));
}
