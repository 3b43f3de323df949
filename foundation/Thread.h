#pragma once

#include <functional>
#include <thread>

// Runs `body` on a new thread. Owners keep the Thread on the heap and Join() it before
// deleting it. A body that throws ends its thread (the exception is reported on standard
// error); Join() still returns.
class Thread {
public:
    using Body = std::function<void()>;

    explicit Thread(Body body);
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Waits until the thread has ended, then destroys the stored body.
    void Join();

private:
    void Run();

    Body body;
    std::thread thread;
};
