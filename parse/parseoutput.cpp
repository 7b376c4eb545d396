/*
 * By default a failure is named by the table's own error string.
 */
#include "parse/parseoutput.h"

#include "parse/parsetable.h"

QString ParseOutput::failure(const ParseTable &table) const
{
    return table.errorString;
}
