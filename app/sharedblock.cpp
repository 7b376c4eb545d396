#include "app/sharedblock.h"

#include "app/runtimefolder.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const int lockByte = 0;
const int attachedByte = 1;
} // namespace

SharedBlock::SharedBlock(const QString &path, int size) : path(path), size(size) { }

SharedBlock::~SharedBlock()
{
    detach();
}

bool SharedBlock::fail(Error error, const QString &text)
{
    failure = error;
    reason = text;
    detach();
    return false;
}

bool SharedBlock::setLock(int byte, short type, bool wait)
{
    struct flock range = {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = byte;
    range.l_len = 1;
    int result;
    do
        result = ::fcntl(descriptor, wait ? F_OFD_SETLKW : F_OFD_SETLK, &range);
    while (result != 0 && errno == EINTR && wait);
    return result == 0;
}

bool SharedBlock::attachLocked()
{
    const QByteArray name = QFile::encodeName(path);
    // Never through a link, and a file made here has mode 0600 whatever the umask.
    descriptor = ::open(name.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0 && errno == ENOENT) {
        descriptor = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (descriptor >= 0)
            ::fchmod(descriptor, S_IRUSR | S_IWUSR);
        else if (errno == EEXIST)
            descriptor = ::open(name.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    }
    // A link or a folder in the block's place is not ours to use either.
    if (descriptor < 0)
        return fail(errno == ELOOP || errno == EISDIR ? NotOwn : SystemError,
                    path + QStringLiteral(": ") + qt_error_string(errno));

    struct stat status;
    if (::fstat(descriptor, &status) != 0)
        return fail(SystemError, qt_error_string(errno));
    const QString fault = RuntimeFolder::fault(status, S_IFREG, S_IRUSR | S_IWUSR);
    if (!fault.isEmpty())
        return fail(NotOwn, path + QLatin1Char(' ') + fault);

    if (!lock())
        return fail(SystemError, reason);
    // A file just made, or one cut short, is brought to the block's size under the lock.
    if ((status.st_size != size && ::ftruncate(descriptor, size) != 0)
        || (memory = ::mmap(nullptr, size_t(size), PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0)) == MAP_FAILED) {
        memory = nullptr;
        return fail(SystemError, qt_error_string(errno));
    }
    // Alone when nobody else holds the attached byte; then this member holds it too.
    alone = setLock(attachedByte, F_WRLCK, false);
    if (!setLock(attachedByte, F_RDLCK, true))
        return fail(SystemError, qt_error_string(errno));
    return true;
}

bool SharedBlock::lock()
{
    if (descriptor < 0)
        return false;
    if (setLock(lockByte, F_WRLCK, true))
        return true;
    failure = SystemError;
    reason = qt_error_string(errno);
    return false;
}

bool SharedBlock::unlock()
{
    return descriptor >= 0 && setLock(lockByte, F_UNLCK, false);
}

void SharedBlock::detach()
{
    if (memory)
        ::munmap(memory, size_t(size));
    memory = nullptr;
    // Closing the file drops every lock this member held on it.
    if (descriptor >= 0)
        ::close(descriptor);
    descriptor = -1;
}
