#include "modeltree/dmodelheaderfilterbutton.h"

#include "modeltree/dmodel.h"
#include "modeltree/dmodelheaderfilterbuttonmenu.h"
#include "modeltree/dmodelheaderview.h"
#include "modeltree/dproxymodel.h"

#include <QLineEdit>

DModelHeaderFilterButton::DModelHeaderFilterButton(int column, DModelHeaderView *header)
    : QPushButton(header), header(header), filterColumn(column)
{
    setIcon(QIcon(QStringLiteral(":/icons/filteroff_16.png")));
    setStyleSheet(QStringLiteral("QPushButton { background-color: none; border: none; }"
                                 "QPushButton:hover { border: 1px solid palette(mid); }"
                                 "QPushButton::menu-indicator{ width: 0px; }"));
    const QString title = header->model() ? header->model()->headerData(column, Qt::Horizontal).toString() : QString();
    setToolTip(tr("Filter '%1'").arg(title));

    DProxyModel *proxy = header->proxy();
    QStringList values;
    if (const auto *cards = proxy ? qobject_cast<const DModel *>(proxy->sourceModel()) : nullptr)
        values = cards->columnValues(column);
    valueMenu = new DModelHeaderFilterButtonMenu(values, this);
    setMenu(valueMenu);

    connect(valueMenu, &QMenu::aboutToShow, this, [this, proxy] {
        if (!proxy)
            return;
        valueMenu->lineEdit()->setText(proxy->filterPattern(filterColumn));
        valueMenu->setCheckStates(proxy->filterList(filterColumn));
    });
    connect(valueMenu, &DModelHeaderFilterButtonMenu::filterPatternUpdated, this,
            [this, proxy](const QString &pattern) {
                if (proxy)
                    proxy->setFilterPattern(filterColumn, pattern);
                updateIcon();
            });
    connect(valueMenu, &DModelHeaderFilterButtonMenu::filterListUpdated, this, [this, proxy](const QStringList &list) {
        if (proxy)
            proxy->setFilterList(filterColumn, list);
        updateIcon();
    });
}

void DModelHeaderFilterButton::updateGeometry()
{
    const int end = header->sectionViewportPosition(filterColumn) + header->sectionSize(filterColumn);
    const int y = (2 * (header->height() - 1) - 30) / 3;
    setGeometry(QRect(QPoint(end - 20, y), QPoint(end - 5, y + 15)));
}

void DModelHeaderFilterButton::updateIcon()
{
    const DProxyModel *proxy = header->proxy();
    const QStringList list = proxy ? proxy->filterList(filterColumn) : QStringList {QString()};
    const bool off
        = (!proxy || proxy->filterPattern(filterColumn).isEmpty()) && !list.isEmpty() && list.first().isEmpty();
    setIcon(QIcon(off ? QStringLiteral(":/icons/filteroff_16.png") : QStringLiteral(":/icons/filter16.png")));
}
