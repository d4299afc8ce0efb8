// Running entry reads on several threads and taking their outcomes in order.
#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/vpack/entry_reader.h"

namespace vantrell::vpack {
namespace {

struct JobsRun {
  std::vector<std::string> taken;  // "job" or "job:error text", in the order take saw them
  bool ran_too_far_ahead = false;
  size_t highest_started = 0;
};

// Jobs whose number leaves 3 when divided by 7 fail; `stop_at` makes take return false there.
JobsRun RunJobs(size_t count, int threads, size_t window, size_t stop_at = SIZE_MAX) {
  JobsRun run;
  std::mutex mutex;
  size_t taken = 0;
  ForEachInOrder(
      count, threads, window,
      [&](int worker, size_t job) {
        {
          std::lock_guard lock(mutex);
          if (job >= taken + window) run.ran_too_far_ahead = true;
          run.highest_started = std::max(run.highest_started, job);
        }
        EXPECT_GE(worker, 0);
        EXPECT_LT(worker, threads);
        if (job % 7 == 3) throw std::runtime_error("fault " + std::to_string(job));
      },
      [&](size_t job, std::exception_ptr error) {
        std::string entry = std::to_string(job);
        if (error) {
          try {
            std::rethrow_exception(error);
          } catch (const std::exception& e) {
            entry += std::string(":") + e.what();
          }
        }
        run.taken.push_back(entry);
        std::lock_guard lock(mutex);
        ++taken;
        return job != stop_at;
      });
  return run;
}

TEST(ForEachInOrder, EveryJobIsTakenOnceInOrderWithItsOwnError) {
  std::vector<std::string> expected;
  for (size_t job = 0; job < 50; ++job)
    expected.push_back(std::to_string(job) + (job % 7 == 3 ? ":fault " + std::to_string(job) : ""));
  for (int threads : {1, 2, 4}) {
    for (size_t window : {1, 3, 64}) {
      JobsRun run = RunJobs(50, threads, window);
      EXPECT_EQ(run.taken, expected) << threads << " threads, window " << window;
      EXPECT_FALSE(run.ran_too_far_ahead) << threads << " threads, window " << window;
    }
  }
  EXPECT_TRUE(RunJobs(0, 4, 8).taken.empty());
}

TEST(ForEachInOrder, AFalseFromTakeStopsBeforeTheNextJob) {
  for (int threads : {1, 2, 4}) {
    JobsRun run = RunJobs(100, threads, 5, 10);
    ASSERT_EQ(run.taken.size(), 11u) << threads;
    EXPECT_EQ(run.taken.back(), "10:fault 10") << threads;
    EXPECT_LT(run.highest_started, 10u + 5u) << threads;
  }
}

TEST(ForEachInOrder, AnErrorOfTakePassesThroughOnceTheThreadsHaveEnded) {
  for (int threads : {1, 2, 4}) {
    size_t taken = 0;
    EXPECT_THROW(ForEachInOrder(
                     40, threads, 4, [](int, size_t) {},
                     [&](size_t job, std::exception_ptr) {
                       ++taken;
                       if (job == 6) throw std::runtime_error("stop");
                       return true;
                     }),
                 std::runtime_error)
        << threads;
    EXPECT_EQ(taken, 7u) << threads;
  }
}

}  // namespace
}  // namespace vantrell::vpack
