/*
 * Spreads indexed work over threads that draw the next index under a mutex, while the calling
 * thread waits for each index in turn and delivers it. The same mutex guards the done flags, which
 * is also what makes a worker's results visible to the delivery.
 */
#include "driver/orvan_jobs.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

void run_in_order(std::size_t count, unsigned jobs, const std::function<void(std::size_t)>& work,
                  const std::function<void(std::size_t)>& deliver, const std::function<void()>& idle,
                  std::chrono::milliseconds tick)
{
    if (jobs <= 1 || count <= 1) {
        for (std::size_t i = 0; i < count; ++i) {
            work(i);
            deliver(i);
        }
        return;
    }
    std::mutex lock;
    std::condition_variable finished;
    std::vector<char> done(count, 0);
    std::size_t next = 0;

    const auto worker = [&] {
        for (;;) {
            std::size_t i = 0;
            {
                const std::lock_guard<std::mutex> held(lock);
                if (next == count) {
                    return;
                }
                i = next++;
            }
            work(i);
            {
                const std::lock_guard<std::mutex> held(lock);
                done[i] = 1;
            }
            finished.notify_one();
        }
    };
    std::vector<std::thread> threads;
    const std::size_t thread_count = std::min<std::size_t>(jobs, count);
    threads.reserve(thread_count);
    for (std::size_t t = 0; t < thread_count; ++t) {
        threads.emplace_back(worker);
    }
    for (std::size_t i = 0; i < count; ++i) {
        std::unique_lock<std::mutex> held(lock);
        while (done[i] == 0) {
            if (finished.wait_for(held, tick) == std::cv_status::timeout && idle) {
                // Workers need the lock to mark their work done, so it is free while idle runs.
                // The flag is tested again after relocking, so a notification that came meanwhile
                // is not missed.
                held.unlock();
                idle();
                held.lock();
            }
        }
        held.unlock();
        deliver(i);
    }
    // Each index has been drawn by now, so the workers find next equal to count and return.
    for (std::thread& thread : threads) {
        thread.join();
    }
}
