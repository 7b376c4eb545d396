#include "modeltree/dcontents.h"

#include "core/dfile.h"

DContents::DContents(DFile *file) : QStandardItemModel(file), file(file), watcher(new QFutureWatcher<void>(this)) { }
