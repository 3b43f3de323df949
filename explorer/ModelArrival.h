#pragma once

#include "foundation/Mutex.h"

#include <chrono>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

class Thread;
class WorldSource;

// Waits, on a thread of its own, for every model of a world flown while its models load, and
// says when the last is in: "Models loaded in 2.4 s", counted from when loading began. What
// must see the whole world (a screenshot, an export) waits for that moment.
class ModelArrival {
public:
    // Told why the world cannot be flown (a folder's model that failed), on the waiting thread.
    using Failed = std::function<void(const std::string& message)>;

    ModelArrival();
    // Waits for the models still loading, if it began to.
    ~ModelArrival();
    ModelArrival(const ModelArrival&) = delete;
    ModelArrival& operator=(const ModelArrival&) = delete;

    // Begins waiting for the models of `source`, which must outlive this object; says on `out`
    // when the last is in, `began` being when loading began. Called once, when the world is
    // flown: a world that cannot be flown says nothing of its models.
    void Begin(WorldSource& source, std::chrono::steady_clock::time_point began, std::ostream& out,
               Failed failed);

    // Runs `then` once every model is in or has failed: at once if that has happened, else on
    // the waiting thread then; `waited` tells which, and so does the result (true when `then`
    // waits). It must not throw, nor ask this object for anything.
    bool WhenIn(std::function<void(bool waited)> then);

    // Drops what waits for the models and what asks later, for what it would act on is going:
    // once this returns, nothing given to WhenIn runs any more.
    void Abandon();

private:
    void Wait(WorldSource& source, std::chrono::steady_clock::time_point began, std::ostream& out,
              const Failed& failed);

    // Guards what follows; held while what waited runs, so that Abandon waits for it.
    Mutex lock;
    bool in = false;
    bool abandoned = false;
    std::vector<std::function<void(bool)>> waiting;
    // Last, so that its thread ends before anything it uses goes.
    std::unique_ptr<Thread> thread;
};
