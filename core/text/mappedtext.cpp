/*
 * Copies a string into an anonymous mapping with a single owner: moves hand the mapping on and
 * leave the source empty, and destruction or move assignment passes it to a pool thread for
 * unmapping.
 */
#include "core/text/mappedtext.h"

#include "core/run/offthread.h"

#include <sys/mman.h>

#include <cstring>
#include <new>
#include <utility>

MappedText::MappedText(const QString &text) : length(text.size())
{
    // mmap refuses a length of zero, so an empty text keeps chars null, which release() takes as
    // nothing to unmap.
    if (text.isEmpty())
        return;
    bytes = size_t(length) * sizeof(QChar);
    void *mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        bytes = 0;
        length = 0;
        throw std::bad_alloc();
    }
    chars = static_cast<QChar *>(mapped);
    std::memcpy(chars, text.constData(), bytes);
}

MappedText::~MappedText()
{
    release();
}

MappedText::MappedText(MappedText &&other) noexcept
    : chars(std::exchange(other.chars, nullptr)),
      bytes(std::exchange(other.bytes, 0)),
      length(std::exchange(other.length, 0))
{
}

MappedText &MappedText::operator=(MappedText &&other) noexcept
{
    if (this != &other) {
        release();
        chars = std::exchange(other.chars, nullptr);
        bytes = std::exchange(other.bytes, 0);
        length = std::exchange(other.length, 0);
    }
    return *this;
}

QString MappedText::mid(int start, int count) const
{
    return count > 0 ? QString::fromRawData(chars + start, count) : QString();
}

void MappedText::release()
{
    if (!chars)
        return;
    // Unmapping takes as long as the pages it gives back: not on the thread that frees.
    offThreadPool().start([chars = chars, bytes = bytes] { munmap(chars, bytes); });
    // The task holds its own copies of pointer and size, so the members can be cleared before it
    // runs; a second release() then does nothing.
    chars = nullptr;
    bytes = 0;
    length = 0;
}
