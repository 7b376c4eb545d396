#ifndef MAPPEDTEXT_H
#define MAPPEDTEXT_H

#include <QString>

// Characters kept in memory mapped for them alone rather than taken from the heap, and unmapped
// off the calling thread when they go. What goes back to the heap stays resident until the heap is
// trimmed, and a trim holds the heap locked, and the window waiting, for as long as it gives back:
// a second and more for the gigabyte that the undo records of a tool's edit of millions of lines
// hold, all freed at once when the undo stacks are cleared.
class MappedText
{
public:
    MappedText() = default;
    explicit MappedText(const QString &text);
    ~MappedText();
    MappedText(MappedText &&other) noexcept;
    MappedText &operator=(MappedText &&other) noexcept;
    MappedText(const MappedText &) = delete;
    MappedText &operator=(const MappedText &) = delete;

    // The characters from start, without a copy: valid while this object holds them.
    QString mid(int start, int length) const;
    int size() const { return length; }

private:
    void release();

    QChar *chars = nullptr;
    size_t bytes = 0;
    int length = 0;
};

#endif // MAPPEDTEXT_H
