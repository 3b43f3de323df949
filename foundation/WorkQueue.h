#pragma once

#include <list>

#include "foundation/ConditionVariable.h"
#include "foundation/Mutex.h"

// The queue of the worker pattern: producers push job pointers, workers take them from the
// front, and a null job tells one worker to stop. Jobs queued before the stop entries are
// still taken, so shutdown finishes queued work.
template <class Job>
class WorkQueue {
public:
    void PushBack(Job* job) {
        ScopedLock hold(mutex);
        jobs.push_back(job);
        workAvailable.NotifyAll();
    }

    // For urgent jobs, which jump the queue.
    void PushFront(Job* job) {
        ScopedLock hold(mutex);
        jobs.push_front(job);
        workAvailable.NotifyAll();
    }

    void PushStops(int workerCount) {
        ScopedLock hold(mutex);
        jobs.insert(jobs.end(), workerCount, nullptr);
        workAvailable.NotifyAll();
    }

    // Blocks while the queue is empty; null means stop.
    Job* Take() {
        ScopedLock hold(mutex);
        while (jobs.empty()) {
            workAvailable.Wait(mutex);
        }
        Job* job = jobs.front();
        jobs.pop_front();
        return job;
    }

private:
    Mutex mutex;
    ConditionVariable workAvailable;
    std::list<Job*> jobs;
};
