/*
 * Builds, stores and reads back the record of a write, and compares a file with it. ofBytes() and
 * ofFile() cut the data into blocks and digest each, toBytes() and fromBytes() turn the record
 * into a text header with a binary table and back, and match() digests the file's blocks again.
 * Digests are found by position, so making and matching must cut at the same offsets; the block
 * size is therefore stored with them.
 */
#include "core/save/writerecord.h"

#include <QList>
#include <QtEndian>

#include <cstring>
#include <unistd.h>
#include <zlib.h>

namespace {

// The first form had no line of the copies a copy follows; it is read as before.
const QByteArray firstMagic = QByteArrayLiteral("corvale-write 1");
const QByteArray magic = QByteArrayLiteral("corvale-write 2");
// Blocks of 4 KiB (the page of a write that a kill stops), fewer and larger ones past 4 GiB so
// that a record stays below 8 MiB.
const qint64 smallestBlock = 4096;
const qint64 mostBlocks = qint64(1) << 20;
const qint64 pieceSize = qint64(1) << 20;

// Doubles the block until the rounded-up count fits mostBlocks. 4 GiB gives exactly 1048576 blocks
// of 4096 bytes; one byte more gives 524289 blocks of 8192. The result is a power of two, which
// the reading in pieces relies on.
qint64 blockSizeFor(qint64 size)
{
    qint64 block = smallestBlock;
    while ((size + block - 1) / block > mostBlocks)
        block *= 2;
    return block;
}

// CRC-32 in the upper half, Adler-32 in the lower; 0 and 1 are the usual start values of the two
// sums. Stored records hold these values, so a change here makes them match nothing.
quint64 digestOf(const char *data, qint64 size)
{
    const auto *bytes = reinterpret_cast<const Bytef *>(data);
    const quint64 crc = crc32_z(0, bytes, size_t(size));
    const quint64 sum = adler32_z(1, bytes, size_t(size));
    return crc << 32 | sum;
}

// Reads size bytes at offset, all of them unless the file ends first (then the rest is zeros);
// false on a failed read.
bool readAt(int descriptor, char *into, qint64 size, qint64 offset)
{
    qint64 done = 0;
    while (done < size) {
        // pread may return fewer bytes than asked for, hence the loop; it leaves the descriptor's
        // own position alone.
        const ssize_t got = ::pread(descriptor, into + done, size_t(size - done), off_t(offset + done));
        if (got < 0)
            return false;
        if (got == 0)
            break;
        done += got;
    }
    std::memset(into + done, 0, size_t(size - done));
    return true;
}

} // namespace

WriteRecord WriteRecord::ofBytes(const char *data, qint64 size)
{
    WriteRecord record;
    record.bytes = size;
    record.blockSize = blockSizeFor(size);
    record.digests.reserve(int((size + record.blockSize - 1) / record.blockSize));
    // The last block may be shorter: 10000 bytes give digests of 4096, 4096 and 1808 bytes.
    for (qint64 offset = 0; offset < size; offset += record.blockSize)
        record.digests << digestOf(data + offset, qMin(record.blockSize, size - offset));
    return record;
}

WriteRecord WriteRecord::ofFile(int descriptor, qint64 size)
{
    WriteRecord record;
    record.blockSize = blockSizeFor(size);
    // Both sizes are powers of two, so a piece is a whole number of blocks and no block straddles
    // two pieces. The digests come out as ofBytes() would make them.
    const qint64 piece = qMax(pieceSize, record.blockSize);
    QByteArray buffer(int(qMin(piece, qMax<qint64>(size, 1))), Qt::Uninitialized);
    record.digests.reserve(int((size + record.blockSize - 1) / record.blockSize));
    for (qint64 offset = 0; offset < size; offset += piece) {
        const qint64 length = qMin(piece, size - offset);
        if (!readAt(descriptor, buffer.data(), length, offset))
            return WriteRecord();
        for (qint64 block = 0; block < length; block += record.blockSize)
            record.digests << digestOf(buffer.constData() + block, qMin(record.blockSize, length - block));
    }
    // Set only after every read succeeded, as hasWrite() goes by this field.
    record.bytes = size;
    return record;
}

QByteArray WriteRecord::toBytes(const QByteArray &copyIdentity) const
{
    // The paths and the follows list go in as hex, so a newline inside them cannot break the
    // header into wrong lines.
    QByteArray stored = magic + "\ncopy " + copyIdentity + "\norigin " + origin + "\npath " + originPath.toHex()
        + "\nfollows " + follows.toHex() + "\nsize " + QByteArray::number(bytes) + "\nblock "
        + QByteArray::number(blockSize) + "\ncount " + QByteArray::number(digests.size()) + '\n';
    const int header = stored.size();
    stored.resize(header + digests.size() * 8);
    // A fixed byte order keeps the table readable whatever the machine's own order is.
    for (int index = 0; index < digests.size(); ++index)
        qToLittleEndian(digests.at(index), stored.data() + header + index * 8);
    return stored + "end\n";
}

// Has two kinds of refusal: a damaged or foreign form gives an empty record, while a sound form
// without a usable write still gives origin, path and follows, with isStored() true and hasWrite()
// false.
WriteRecord WriteRecord::fromBytes(const QByteArray &stored, const QByteArray &copyIdentity)
{
    // Eight lines of header (seven in the first form), the digests, and the end mark.
    const bool first = stored.startsWith(firstMagic + '\n');
    const int headerLines = first ? 7 : 8;
    int header = 0;
    QList<QByteArray> lines;
    for (int line = 0; line < headerLines; ++line) {
        const int end = stored.indexOf('\n', header);
        if (end < 0)
            return WriteRecord();
        lines << stored.mid(header, end - header);
        header = end + 1;
    }
    const auto value = [&lines](int index, const char *key) {
        const QByteArray prefix = QByteArray(key) + ' ';
        return lines.at(index).startsWith(prefix) ? lines.at(index).mid(prefix.size()) : QByteArray();
    };
    WriteRecord record;
    bool sizeRead = false;
    bool blockRead = false;
    bool countRead = false;
    // Size, block and count are the last three header lines in both forms: from index 4 of seven,
    // or 5 of eight.
    const int sizeLine = headerLines - 3;
    const qint64 size = value(sizeLine, "size").toLongLong(&sizeRead);
    const qint64 block = value(sizeLine + 1, "block").toLongLong(&blockRead);
    const qint64 count = value(sizeLine + 2, "count").toLongLong(&countRead);
    // The count is bounded before it is multiplied, and the length must then fit exactly: header,
    // 8 bytes for each digest and 4 for the end mark. This keeps the reading of the table below
    // inside the buffer.
    if ((!first && lines.at(0) != magic) || value(1, "copy") != copyIdentity || !sizeRead || !blockRead || !countRead
        || count < 0 || count > mostBlocks || stored.size() != header + count * 8 + 4 || !stored.endsWith("end\n"))
        return WriteRecord();
    record.stored = true;
    record.origin = value(2, "origin");
    record.originPath = QByteArray::fromHex(value(3, "path"));
    if (!first)
        record.follows = QByteArray::fromHex(value(4, "follows"));
    // toBytes() stores a size of -1 for a record that has no write.
    if (size < 0)
        return record;
    // match() indexes the digests by offset / block, so the count must follow from the size: 10000
    // bytes in blocks of 4096 need 3.
    if (block < smallestBlock || count != (size + block - 1) / block)
        return record;
    record.bytes = size;
    record.blockSize = block;
    record.digests.resize(int(count));
    for (int index = 0; index < record.digests.size(); ++index)
        record.digests[index] = qFromLittleEndian<quint64>(stored.constData() + header + index * 8);
    return record;
}

qint64 WriteRecord::maxStoredSize()
{
    return 1024 + 4 * 1024 + mostBlocks * 8;
}

// Starts with the kinds the sizes permit and strikes them out block by block. With a copy of 6000
// bytes, a write of 10000 and a file of 10000, a first block that fits its digest followed by the
// copy's bytes and zeros gives PartOfWrite. An empty file skips the loop and is judged by the
// sizes alone.
WriteRecord::Match WriteRecord::match(int file, qint64 fileSize, int copy, qint64 copySize, bool allKinds) const
{
    bool sameAsCopy = allKinds && fileSize == copySize;
    bool whole = hasWrite() && fileSize == bytes;
    // Part of the write: its blocks from the start while they last (prefix), then the copy's bytes,
    // in a file of the copy's size or of the size reserved for the write.
    bool partial = allKinds && hasWrite() && fileSize >= copySize && fileSize <= qMax(copySize, bytes);
    bool inPrefix = hasWrite();
    const qint64 block = hasWrite() ? blockSize : smallestBlock;
    const qint64 piece = qMax(pieceSize, block);
    const qint64 bufferSize = qMin(piece, qMax<qint64>(fileSize, 1));
    QByteArray fileBytes(int(bufferSize), Qt::Uninitialized);
    QByteArray copyBytes(int(bufferSize), Qt::Uninitialized);
    for (qint64 start = 0; start < fileSize && (sameAsCopy || whole || partial); start += piece) {
        const qint64 length = qMin(piece, fileSize - start);
        if (!readAt(file, fileBytes.data(), length, start))
            return Other;
        // The copy's bytes, zeros past its end (where a reserved size ran beyond it).
        const bool copyNeeded = sameAsCopy || partial;
        if (copyNeeded && !readAt(copy, copyBytes.data(), qMin(length, qMax<qint64>(copySize - start, 0)), start))
            return Other;
        // readAt() pads only within the size it was asked for, so the part of the piece past the
        // copy's end is zeroed here.
        if (copyNeeded && copySize - start < length)
            std::memset(copyBytes.data() + qMax<qint64>(copySize - start, 0), 0,
                        size_t(length - qMax<qint64>(copySize - start, 0)));
        for (qint64 offset = 0; offset < length; offset += block) {
            const qint64 end = qMin(offset + block, length);
            const char *fileBlock = fileBytes.constData() + offset;
            const char *copyBlock = copyBytes.constData() + offset;
            const bool likeCopy = copyNeeded && std::memcmp(fileBlock, copyBlock, size_t(end - offset)) == 0;
            sameAsCopy = sameAsCopy && likeCopy;
            const qint64 at = start + offset;
            bool written = false;
            if (inPrefix) {
                // The write's block, where the file holds all of it.
                const qint64 writeEnd = qMin(at + block, bytes);
                // A block of the write that runs past the file's end cannot be digested and counts
                // as not written.
                written = at < bytes && writeEnd - start <= length
                    && digestOf(fileBlock, writeEnd - at) == digests.at(int(at / block));
                // A file longer than the write holds the copy's bytes after the write's end.
                if (written && writeEnd - start < end)
                    written = copyNeeded
                        && std::memcmp(fileBlock + (writeEnd - at), copyBlock + (writeEnd - at),
                                       size_t(start + end - writeEnd))
                            == 0;
                // The write goes in order, so after its first missing block, or its end, only the
                // copy's bytes are accepted. For a write of 5000 bytes in a file and copy of
                // 12000, the second block is digested over 904 bytes, its other 3192 are compared
                // with the copy, and the prefix ends.
                inPrefix = written && writeEnd < bytes;
            }
            whole = whole && written;
            partial = partial && (written || likeCopy);
        }
    }
    // Several kinds can hold at once, as when the write equals the copy; the copy's bytes are
    // reported first, and a whole write before a partial one.
    if (sameAsCopy)
        return CopyBytes;
    if (whole)
        return WholeWrite;
    return partial ? PartOfWrite : Other;
}
