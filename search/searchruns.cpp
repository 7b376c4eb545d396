#include "search/searchdialog.h"

void SearchDialog::searchNext(bool tag, bool replace)
{
    Q_UNUSED(tag)
    Q_UNUSED(replace)
}

void SearchDialog::searchAll(bool tag, bool replace)
{
    Q_UNUSED(tag)
    Q_UNUSED(replace)
}
