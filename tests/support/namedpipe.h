#ifndef NAMEDPIPE_H
#define NAMEDPIPE_H

#include <QString>

#include <atomic>
#include <thread>

// A named pipe (FIFO) for the tests of code that must never open one. While the object lives a
// thread of its own keeps trying to open the pipe for writing without waiting, which succeeds only
// while a reader has it open: it then notes the reader and closes again, so that a reader stuck in
// its open (or in a read) sees the end of the pipe and the test goes on to fail instead of hanging.
class NamedPipe
{
public:
    // Makes the pipe at the path; a pipe that cannot be made ends the test program.
    explicit NamedPipe(const QString &path);
    ~NamedPipe();
    NamedPipe(const NamedPipe &) = delete;
    NamedPipe &operator=(const NamedPipe &) = delete;

    const QString &path() const { return pipePath; }
    // Whether anything opened the pipe for reading so far.
    bool readerCame() const { return readerSeen.load(); }

private:
    void watch();

    const QString pipePath;
    std::atomic<bool> readerSeen {false};
    std::atomic<bool> stopping {false};
    std::thread watcher;
};

#endif // NAMEDPIPE_H
