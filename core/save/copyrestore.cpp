/*
 * Streams a kept copy over the target through its open descriptor and deletes the copy only after
 * a successful save, so a failed restore leaves it for another try.
 */
#include "core/save/copyrestore.h"

#include "core/save/previouscontents.h"

#include <sys/stat.h>
#include <unistd.h>

FileWriter::Result CopyRestore::restore(const QString &copyPath, const QString &targetPath, QString *errorString)
{
    struct stat status;
    const int source = PreviousContents::openCopy(copyPath, &status, errorString);
    if (source < 0)
        return FileWriter::OpenFailed;
    const FileWriter::Result result = FileWriter::writeFrom(targetPath, source, errorString);
    ::close(source);
    if (result == FileWriter::Saved)
        PreviousContents::remove(copyPath, errorString);
    return result;
}
