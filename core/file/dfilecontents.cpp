// DFile: its contents outline, made on first use. Only here does the file object meet the
// contents model.

#include "core/file/dfile.h"

#include "modeltree/dcontents.h"

DContents *DFile::contents()
{
    if (!contentsModel)
        contentsModel = new DContents(this);
    return contentsModel;
}
