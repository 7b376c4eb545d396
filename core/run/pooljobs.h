#ifndef POOLJOBS_H
#define POOLJOBS_H

#include <functional>

// Runs numbered jobs on the global thread pool, the calling thread taking jobs as well, so that a
// run never waits for a pool thread that is busy elsewhere (the caller may itself be one). The
// calling thread counts as one of the pool's threads: with at most one, it does every job itself.
class PoolJobs
{
public:
    // Runs job(0) to job(count - 1), each once, and returns when all have finished. The first
    // exception a job throws is thrown again here, after the other jobs have finished.
    static void run(int count, const std::function<void(int)> &job);
    // How many jobs are worth running at once: the pool's threads.
    static int width();
};

#endif // POOLJOBS_H
