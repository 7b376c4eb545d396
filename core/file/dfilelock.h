#ifndef DFILELOCK_H
#define DFILELOCK_H

#include "core/file/dfile.h"

// Holds the object's lock; calls posted while it is held run after the outermost holder released it.
class DFile::Lock
{
public:
    explicit Lock(const DFile *file) : file(const_cast<DFile *>(file))
    {
        this->file->mutex.lock();
        ++this->file->lockDepth;
    }
    ~Lock()
    {
        QVector<std::function<void()>> calls;
        if (--file->lockDepth == 0)
            calls.swap(file->pendingCalls);
        file->mutex.unlock();
        for (const auto &call : calls)
            call();
    }
    Lock(const Lock &) = delete;
    Lock &operator=(const Lock &) = delete;

private:
    DFile *file;
};

#endif // DFILELOCK_H
