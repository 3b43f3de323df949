#pragma once

#include <functional>
#include <string>
#include <thread>

// Runs `body` on a new thread called `name`, the name a debugger and `top -H` show (at most
// 15 characters are kept). Owners keep the Thread on the heap and Join() it before deleting
// it. A body that throws ends its thread (the exception is reported on standard error);
// Join() still returns.
class Thread {
public:
    using Body = std::function<void()>;

    // The longest name the system keeps; longer names are cut.
    static constexpr std::size_t maxNameLength = 15;

    Thread(std::string name, Body body);
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Waits until the thread has ended, then destroys the stored body.
    void Join();

private:
    void Run();

    std::string name;
    Body body;
    std::thread thread;
};
