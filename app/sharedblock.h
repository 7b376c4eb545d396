#ifndef SHAREDBLOCK_H
#define SHAREDBLOCK_H

#include <QString>

// The block a group's instances share: a file of a fixed size in this user's runtime folder,
// mapped into every member. Byte 0 of the file carries the block's lock; every member holds a
// read lock on byte 1 while it is attached, so that an attaching one can tell whether it is the
// only one (a block left behind by processes that ended is then begun afresh). The locks are the
// kernel's locks of the open file, gone with the process that held them.
class SharedBlock
{
public:
    enum Error {
        NoError,
        // The file is not a regular file of this user with mode 0600 (or a link): it is never used.
        NotOwn,
        SystemError,
    };

    SharedBlock(const QString &path, int size);
    ~SharedBlock();
    SharedBlock(const SharedBlock &) = delete;
    SharedBlock &operator=(const SharedBlock &) = delete;

    // Opens the file (making it when missing), maps it and returns with the block locked. false
    // with error() and errorString() when that failed; the block is then not attached.
    bool attachLocked();
    // Whether no other member was attached when this one attached: its bytes are then left over
    // from earlier processes, or new.
    bool wasAlone() const { return alone; }

    bool lock();
    bool unlock();

    void *data() const { return memory; }
    Error error() const { return failure; }
    QString errorString() const { return reason; }

private:
    bool fail(Error error, const QString &text);
    // A lock of the file's byte (F_RDLCK, F_WRLCK or F_UNLCK); wait: block until it is granted.
    bool setLock(int byte, short type, bool wait);
    void detach();

    const QString path;
    const int size;
    int descriptor = -1;
    void *memory = nullptr;
    bool alone = false;
    Error failure = NoError;
    QString reason;
};

#endif // SHAREDBLOCK_H
