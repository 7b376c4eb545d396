#ifndef FILEBYTES_H
#define FILEBYTES_H

#include <QtGlobal>

#include <functional>

// Writes bytes into an open file descriptor from offset 0, from memory or from another
// descriptor, in pieces of 1 MiB: any size, far beyond what one QByteArray holds. Each call
// returns 0, or the errno of the first failure (EIO for a source that ends early).
class FileBytes
{
public:
    // Called once, after the first piece is in the target.
    using FirstPiece = std::function<void()>;

    static int write(int target, const char *data, qint64 size, const FirstPiece &firstPiece = FirstPiece());
    // Copies size bytes of source. With targetEmpty the target holds no bytes yet: the holes of the
    // source stay holes (its length is set at the end), so a sparse file costs only its data.
    static int copy(int source, int target, qint64 size, bool targetEmpty, const FirstPiece &firstPiece = FirstPiece());
};

#endif // FILEBYTES_H
