/*
 * Moves bytes between descriptors with positioned reads and writes, retrying interrupted calls and
 * handing the first errno up. Both public functions end in writeAt; a copy gets there through
 * copyRange, called once for the whole size or once per data range of a sparse source.
 */
#include "core/save/filebytes.h"

#include <QByteArray>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const qint64 pieceSize = 1 << 20;

int writeAt(int target, const char *data, qint64 size, qint64 offset)
{
    // A short write goes on where it stopped: if 60 of 100 bytes are taken, the next call writes
    // 40 at offset + 60.
    for (qint64 done = 0; done < size;) {
        const ssize_t written = ::pwrite(target, data + done, size_t(size - done), off_t(offset + done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return written < 0 ? errno : EIO;
        done += written;
    }
    return 0;
}

// Copies [begin, end) of source to the same offsets of target.
int copyRange(int source, int target, qint64 begin, qint64 end, QByteArray &buffer, bool *first,
              const FileBytes::FirstPiece &firstPiece)
{
    for (qint64 offset = begin; offset < end;) {
        const ssize_t got = ::pread(source, buffer.data(), size_t(qMin(pieceSize, end - offset)), off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means the source ended before the range did; errno is not set then, so EIO stands
        // in.
        if (got <= 0)
            return got < 0 ? errno : EIO;
        if (const int error = writeAt(target, buffer.constData(), got, offset))
            return error;
        offset += got;
        // The flag belongs to the caller and spans all ranges, so a sparse copy still reports only
        // once.
        if (*first) {
            *first = false;
            if (firstPiece)
                firstPiece();
        }
    }
    return 0;
}

} // namespace

int FileBytes::write(int target, const char *data, qint64 size, const FirstPiece &firstPiece)
{
    for (qint64 offset = 0; offset < size; offset += pieceSize) {
        if (const int error = writeAt(target, data + offset, qMin(pieceSize, size - offset), offset))
            return error;
        if (offset == 0 && firstPiece)
            firstPiece();
    }
    return 0;
}

int FileBytes::copy(int source, int target, qint64 size, bool targetEmpty, const FirstPiece &firstPiece)
{
    QByteArray buffer(int(pieceSize), Qt::Uninitialized);
    bool first = true;
    // Over old contents a skipped hole would leave the old bytes showing, so its zeros are written
    // out.
    if (!targetEmpty)
        return copyRange(source, target, 0, size, buffer, &first, firstPiece);
    // Data ranges only; a file system without SEEK_DATA reports the whole file as data.
    for (qint64 offset = 0; offset < size;) {
        off_t data = ::lseek(source, off_t(offset), SEEK_DATA);
        if (data < 0 && errno == ENXIO)
            break; // a hole up to the end
        if (data < 0)
            data = off_t(offset);
        off_t hole = ::lseek(source, data, SEEK_HOLE);
        if (hole < 0)
            hole = off_t(size);
        const qint64 end = qMin<qint64>(hole, size);
        if (const int error = copyRange(source, target, data, end, buffer, &first, firstPiece))
            return error;
        // Moves at least one byte past data, so the loop ends even when the range was empty.
        offset = qMax<qint64>(end, qint64(data) + 1);
    }
    // A source that ended early is no hole at its end.
    struct stat status;
    if (::fstat(source, &status) != 0)
        return errno;
    if (status.st_size < size)
        return EIO;
    // Sets the length that a skipped hole at the end left short: data up to 4 MiB of 10 becomes a
    // 10 MiB file.
    return ::ftruncate(target, off_t(size)) == 0 ? 0 : errno;
}
