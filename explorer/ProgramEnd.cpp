/*
 * Holds a thread until another sets a flag, tested in a loop so that a spurious wakeup does not
 * end the wait.
 */
#include "explorer/ProgramEnd.h"

void ProgramEnd::Quit() {
    ScopedLock hold(quitMutex);
    quitRequested = true;
    quitCondition.NotifyAll();
}

void ProgramEnd::Wait() {
    ScopedLock hold(quitMutex);
    while (!quitRequested) {
        quitCondition.Wait(quitMutex);
    }
}
