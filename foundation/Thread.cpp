#include "foundation/Thread.h"

#include <pthread.h>

#include <exception>
#include <iostream>

Thread::Thread(std::string name, Body body)
    : name(std::move(name).substr(0, maxNameLength)),
      body(std::move(body)),
      thread(&Thread::Run, this) {}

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
    // Named from inside: the name is in place before the body runs, and a failure to set it
    // (it cannot fail at this length) leaves only the program's name.
    pthread_setname_np(pthread_self(), name.c_str());
    try {
        body();
    } catch (const std::exception& e) {
        std::cerr << "Error: " << e.what() << std::endl;
    } catch (...) {
        std::cerr << "Error: unknown exception ended a thread" << std::endl;
    }
}
