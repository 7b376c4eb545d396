#ifndef WRITERECORD_H
#define WRITERECORD_H

#include <QByteArray>
#include <QVector>

// What a write in place puts into a file, as the copy it keeps records it before the file's first
// byte changes: the size of the new bytes and a digest of each of their blocks, beside the file the
// copy came from. A later look compares the file with the copy and the record and tells a file
// that holds the whole write from one that a stopped write changed in part, and both from a file
// changed otherwise.
//
// A write in place changes the file from its start, in order, and reserves its new size first, so
// a write that stopped leaves the new bytes up to a block boundary and the copy's bytes after it
// (zeros past the copy's end where the new size was reserved).
class WriteRecord
{
public:
    // How a file stands to a copy and the record of the write it was kept for.
    enum Match {
        CopyBytes, // the file holds the copy's bytes
        WholeWrite, // the file holds all the bytes of the write
        PartOfWrite, // the file holds the copy's bytes changed from the start by part of the write
        Other // changed otherwise, or no record of the write tells
    };

    // No record of a write.
    WriteRecord() = default;
    static WriteRecord ofBytes(const char *data, qint64 size);
    // The bytes of the open file from offset 0; no record when they cannot be read.
    static WriteRecord ofFile(int descriptor, qint64 size);
    bool hasWrite() const { return bytes >= 0; }

    // The file the copy came from ("device:inode:birth time") and its canonical path then, for file
    // systems that keep no attributes and for a copy whose attributes were lost.
    QByteArray origin;
    QByteArray originPath;
    // The earlier copies ("device:inode:birth time", blank-separated) whose writes may have left
    // the file torn when this copy was made of it: this copy is offered after them.
    QByteArray follows;
    // Read back from a stored form that was made for the copy asked about.
    bool isStored() const { return stored; }

    // The stored form, bound to the copy of the identity given (its device and inode), and read
    // back: a record that is cut short, or that was made for another copy, reads as none.
    QByteArray toBytes(const QByteArray &copyIdentity) const;
    static WriteRecord fromBytes(const QByteArray &stored, const QByteArray &copyIdentity);
    // The largest stored form there is.
    static qint64 maxStoredSize();

    // Compares the open file with the open copy and the write recorded, reading each once at most
    // and stopping at the first block that decides. Without allKinds only WholeWrite is told from
    // Other, and the copy is not read.
    Match match(int file, qint64 fileSize, int copy, qint64 copySize, bool allKinds = true) const;

private:
    bool stored = false;
    qint64 bytes = -1; // size of the write; -1 for none
    qint64 blockSize = 0;
    QVector<quint64> digests;
};

#endif // WRITERECORD_H
