/*
 * Runs a function on a thread with a large stack and carries its exception back to the caller. The
 * job sits on the caller's stack, which holds because the caller joins before it reads the failure
 * or returns.
 */
#include "base/deep_stack.h"

#include <exception>

namespace ot {

bool DeepStackThread::start(void* (*run)(void*), void* arg) {
    pthread_attr_t attr;
    if (running_ || pthread_attr_init(&attr) != 0) return false;
    running_ = pthread_attr_setstacksize(&attr, kDeepStackBytes) == 0 &&
               pthread_create(&thread_, &attr, run, arg) == 0;
    pthread_attr_destroy(&attr);
    return running_;
}

void DeepStackThread::join() {
    if (!running_) return;
    pthread_join(thread_, nullptr);
    running_ = false;
}

namespace {

struct Job {
    const std::function<void()>* work;
    std::exception_ptr failure;
};

void* runJob(void* arg) {
    Job* job = static_cast<Job*>(arg);
    try {
        (*job->work)();
    } catch (...) {
        // An exception leaving a thread's start function would end the program, so it is stored
        // for the caller.
        job->failure = std::current_exception();
    }
    return nullptr;
}

}  // namespace

void runOnDeepStack(const std::function<void()>& work) {
    Job job{&work, nullptr};
    DeepStackThread thread;
    if (thread.start(runJob, &job))
        thread.join();
    else
        runJob(&job);
    if (job.failure) std::rethrow_exception(job.failure);
}

}  // namespace ot
