/*
 * Runs work on a thread made for it with a huge stack, or directly on the caller's when that
 * fails, and hands an exception back the same way in both cases.
 */
#include "deep_stack.h"

#include <pthread.h>

#include <cstddef>
#include <exception>

namespace orvel_python {

namespace {

// Reserved address space only: a shallow document touches a few pages of it.
constexpr std::size_t DEEP_STACK_BYTES = std::size_t(2) << 30;

struct Job {
    const std::function<void()>* work;
    std::exception_ptr failure;
};

void* runJob(void* arg) {
    Job* job = static_cast<Job*>(arg);
    // An exception that left a thread's start routine would end the process, so it is carried over
    // in job.
    try {
        (*job->work)();
    } catch (...) {
        job->failure = std::current_exception();
    }
    return nullptr;
}

}  // namespace

void onDeepStack(const std::function<void()>& work) {
    Job job{&work, nullptr};
    pthread_attr_t attr;
    pthread_t thread;
    bool started = false;
    if (pthread_attr_init(&attr) == 0) {
        started = pthread_attr_setstacksize(&attr, DEEP_STACK_BYTES) == 0 &&
                  pthread_create(&thread, &attr, runJob, &job) == 0;
        pthread_attr_destroy(&attr);
    }
    if (started) {
        // job lives on this stack frame, so the thread must be finished before the function
        // returns.
        pthread_join(thread, nullptr);
    } else {
        runJob(&job);
    }
    if (job.failure) {
        std::rethrow_exception(job.failure);
    }
}

}  // namespace orvel_python
