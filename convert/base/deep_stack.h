// Work on a thread whose stack is deep enough for the library's deepest
// nesting: the walks over records and items recurse once per level, and the
// library reads documents nested up to 100000 levels deep. The stack is
// reserved address space; a shallow document touches a few pages of it.
#ifndef ORVEL_CONVERT_BASE_DEEP_STACK_H
#define ORVEL_CONVERT_BASE_DEEP_STACK_H

#include <pthread.h>

#include <cstddef>
#include <functional>

namespace ot {

constexpr size_t kDeepStackBytes = size_t(2) << 30;

// One thread with a kDeepStackBytes stack, joined by join() or the destructor.
class DeepStackThread {
public:
    DeepStackThread() = default;
    ~DeepStackThread() { join(); }
    DeepStackThread(const DeepStackThread&) = delete;
    DeepStackThread& operator=(const DeepStackThread&) = delete;

    // Starts run(arg); false when no such thread can be made (nothing runs).
    bool start(void* (*run)(void*), void* arg);
    void join();

private:
    pthread_t thread_{};
    bool running_ = false;
};

// Calls work on a deep-stack thread and waits for it, or calls it on the
// calling thread when no such thread can be made. An exception of work is
// rethrown here.
void runOnDeepStack(const std::function<void()>& work);

}  // namespace ot

#endif
