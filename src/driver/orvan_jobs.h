// Working on many files at once while reporting them in order.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>

// Runs work(i) for every i below `count`, on up to `jobs` threads at once
// (on the calling thread alone when `jobs` is 1), taking the i in rising
// order. deliver(i) runs on the calling thread, in the order of i, as soon
// as work(i) and every delivery before it are done; what work(i) stored is
// visible to it. While it waits, the calling thread calls idle() about every
// `tick`. work must not throw.
void run_in_order(std::size_t count, unsigned jobs, const std::function<void(std::size_t)>& work,
                  const std::function<void(std::size_t)>& deliver, const std::function<void()>& idle = {},
                  std::chrono::milliseconds tick = std::chrono::milliseconds(250));
