/*
 * Waits on a separate thread for a world's models, then runs the actions queued until that moment.
 * Begin starts the thread, which enters Wait; WhenIn queues an action or runs it at once,
 * depending on `in`. One lock covers the flags and the queue, so no action can be queued after the
 * queue has been run.
 */
#include "explorer/ModelArrival.h"

#include "foundation/Thread.h"
#include "world/WorldSource.h"

#include <charconv>
#include <exception>
#include <ostream>

namespace {

std::string Seconds(std::chrono::steady_clock::duration taken) {
    char text[32];
    const auto written =
        std::to_chars(text, text + sizeof text, std::chrono::duration<double>(taken).count(),
                      std::chars_format::fixed, 1);
    return std::string(text, written.ptr);
}

}  // namespace

ModelArrival::ModelArrival() = default;

ModelArrival::~ModelArrival() {
    if (thread) {
        thread->Join();
    }
}

void ModelArrival::Begin(WorldSource& source, std::chrono::steady_clock::time_point began,
                         std::ostream& out, Failed failed) {
    // `source` and `out` are captured by reference, so both must outlive the thread, which the
    // destructor joins.
    thread = std::make_unique<Thread>("models",
                                      [this, &source, began, &out, failed = std::move(failed)] {
                                          Wait(source, began, out, failed);
                                      });
}

bool ModelArrival::WhenIn(std::function<void(bool waited)> then) {
    ScopedLock hold(lock);
    if (abandoned) {
        return false;
    }
    if (!in) {
        waiting.push_back(std::move(then));
        return true;
    }
    // Run with the lock held, so that Abandon on another thread cannot return while it is under
    // way.
    then(false);
    return false;
}

void ModelArrival::Abandon() {
    ScopedLock hold(lock);
    abandoned = true;
    waiting.clear();
}

void ModelArrival::Wait(WorldSource& source, std::chrono::steady_clock::time_point began,
                        std::ostream& out, const Failed& failed) {
    try {
        source.AwaitModels();
        out << "Models loaded in " << Seconds(std::chrono::steady_clock::now() - began) << " s"
            << std::endl;
    } catch (const std::exception& error) {
        failed(error.what());
    }
    // Reached after a failure too, as the queued actions wait for either outcome.
    ScopedLock hold(lock);
    in = true;
    for (const auto& run : waiting) {
        run(true);
    }
    waiting.clear();
}
