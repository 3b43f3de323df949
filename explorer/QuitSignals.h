#pragma once

#include <functional>
#include <memory>

class Thread;

// Takes SIGINT and SIGTERM as requests to quit, as a window's close box is. The signals are
// held blocked in every thread and read by a thread of this object's own, so a request never
// lands on a thread that cannot act on it (a render thread deep in the driver, a window
// thread asleep until its next event) and is never lost.
class QuitSignals {
public:
    // Blocks both signals in the calling thread and every thread it starts from now on: call
    // before any other thread starts. A signal that comes before a QuitSignals exists waits
    // for it.
    static void Block();

    // Calls `quit` on its own thread for each signal that comes until it is destroyed.
    explicit QuitSignals(std::function<void()> quit);
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

private:
    void Run();

    std::function<void()> quit;
    int signals = -1;
    // Written once by the destructor to end the thread's wait.
    int stopWrite = -1;
    int stopRead = -1;
    std::unique_ptr<Thread> thread;
};
