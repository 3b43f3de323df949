/*
 * Runs a stored callable on its own thread and catches what it throws, since an exception leaving
 * a std::thread's function ends the process.
 */
#include "foundation/Thread.h"

#include <exception>
#include <iostream>

// `body` is declared before `thread`, so it is in place before Run can call it.
Thread::Thread(Body body) : body(std::move(body)), thread(&Thread::Run, this) {}

Thread::~Thread() {
    if (thread.joinable()) {
        Join();
    }
}

void Thread::Join() {
    thread.join();
    body = nullptr;
}

void Thread::Run() {
    try {
        body();
    } catch (const std::exception& e) {
        std::cerr << "Error: " << e.what() << std::endl;
    } catch (...) {
        std::cerr << "Error: unknown exception ended a thread" << std::endl;
    }
}
