/*
 * Asks for the width of the widest row, at default height.
 */
#include "modeltree/dmodelheaderfilterbuttonmenulist.h"

QSize DModelHeaderFilterButtonMenuList::sizeHint() const
{
    return QSize(sizeHintForColumn(0), QAbstractScrollArea::sizeHint().height());
}
