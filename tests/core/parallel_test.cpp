// The helpers of the hot loops: the static division, the ordered reductions and the 1-based view.
// Each reduction must give the same bits at a thread count every time, with its partials in
// thread order and its ties at the lowest index.
#include "core/parallel.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/stop.h"
#include "support/console.h"

namespace tav {
namespace {

class Threads : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = omp_get_max_threads();
    dynamic_ = omp_get_dynamic();
    omp_set_dynamic(0);  // a region gets the threads it asks for
  }
  void TearDown() override {
    omp_set_num_threads(saved_);
    omp_set_dynamic(dynamic_);
    set_team_shares(0, nullptr);
  }
  int saved_ = 1, dynamic_ = 0;
};

// The division covers the range in thread order, parts differ by at most one, and it is the
// division an `omp for schedule(static)` loop makes, so hand-divided and `omp for` loops of one
// region give each thread the same cells.
// The team keeps to the processors the other programs leave free, never above the grid's team
// and never below one, except that a large grid keeps a thread for every kBusyCellsPerThread
// cells; an unknown load leaves it alone.
TEST(TeamSize, FollowsTheFreeProcessors) {
  struct Case {
    int team;
    double busy;
    int procs, cells, want;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const int small = 50000, big = 4 * kBusyCellsPerThread + 1;
  for (const Case c : {Case{8, 0.0, 8, small, 8}, Case{8, 0.4, 8, small, 8}, Case{8, 0.6, 8, small, 7},
                       Case{8, 4.2, 8, small, 4}, Case{8, 7.9, 8, small, 1}, Case{8, 8.0, 8, small, 1},
                       Case{8, 30.0, 8, small, 1}, Case{4, 1.0, 16, small, 4}, Case{8, 6.4, 8, small, 2},
                       Case{8, -1.0, 8, small, 8}, Case{3, nan, 8, small, 3}, Case{1, 0.0, 8, small, 1},
                       Case{8, 30.0, 8, big, 4}, Case{8, 2.0, 8, big, 6}, Case{2, 30.0, 8, big, 2},
                       Case{8, 30.0, 8, 100 * kBusyCellsPerThread, 8}}) {
    SCOPED_TRACE(std::to_string(c.team) + " threads, " + std::to_string(c.busy) + " busy of " +
                 std::to_string(c.procs) + ", " + std::to_string(c.cells) + " cells");
    EXPECT_EQ(threads_for_free_processors(c.team, c.busy, c.procs, c.cells), c.want);
  }
}

// The team's own barrier: no thread leaves before every thread has arrived and each sees what the
// others wrote before arriving, whether waiters poll without end, sleep at once or poll, then
// sleep; many rounds in a row, on a team larger than the processors too.
TEST_F(Threads, TeamBarrierHoldsEveryThreadUntilAllArrive) {
  for (const long polls : {0L, 300L, -1L}) {
    for (const int nt : {2, 3, 8}) {
      SCOPED_TRACE(std::to_string(nt) + " threads, polls " + std::to_string(polls));
      const int rounds = polls < 0 ? 50 : 2000;
      TeamBarrier barrier;
      std::vector<int> seen(static_cast<size_t>(nt) * 2, -1);
      std::atomic<int> faults{0};
#pragma omp parallel num_threads(nt)
      {
        const int t = omp_get_thread_num();
        for (int r = 0; r < rounds; ++r) {
          // Two sets in turn: a fast thread writes the next round's set while a slow one reads.
          int* set = seen.data() + (r & 1) * nt;
          set[t] = r;
          barrier.wait(nt, polls);
          for (int k = 0; k < nt; ++k)
            if (set[k] != r) faults.fetch_add(1);
        }
      }
      EXPECT_EQ(faults.load(), 0);
    }
  }
}

// How long a waiting thread polls: the user's GOMP_SPINCOUNT (the run time's reading, suffixes
// too) or OMP_WAIT_POLICY; neither, or the program's own setting of them, leaves it to the
// machine.
TEST(TeamWait, TheUsersEnvironmentDecides) {
  struct Case {
    const char *spin, *policy;
    bool mark;
    long polls;
    bool user;
  };
  const auto keep = [](const char* name) {
    const char* v = std::getenv(name);
    return std::pair<std::string, bool>(v ? v : "", v != nullptr);
  };
  const auto saved_spin = keep("GOMP_SPINCOUNT"), saved_policy = keep("OMP_WAIT_POLICY"), saved_mark = keep(kWaitMark);
  const auto put = [](const char* name, const char* v) {
    if (v)
      ::setenv(name, v, 1);
    else
      ::unsetenv(name);
  };
  for (const Case c : {Case{nullptr, nullptr, false, 0, false}, Case{"3000", nullptr, false, 3000, true},
                       Case{"10k", nullptr, false, 10000, true}, Case{"2M", nullptr, false, 2000000, true},
                       Case{"infinite", nullptr, false, -1, true}, Case{nullptr, "ACTIVE", false, -1, true},
                       Case{nullptr, "passive", false, 0, true}, Case{"500", "ACTIVE", false, 500, true},
                       Case{"300", nullptr, true, 0, false}, Case{nullptr, "sometimes", false, 0, false}}) {
    SCOPED_TRACE(std::string(c.spin ? c.spin : "-") + " " + (c.policy ? c.policy : "-") + (c.mark ? " marked" : ""));
    put("GOMP_SPINCOUNT", c.spin);
    put("OMP_WAIT_POLICY", c.policy);
    put(kWaitMark, c.mark ? "1" : nullptr);
    const TeamWait w = team_wait_of_environment();
    EXPECT_EQ(w.from_user, c.user);
    if (c.user) {
      EXPECT_EQ(w.polls, c.polls);
    }
  }
  put("GOMP_SPINCOUNT", saved_spin.second ? saved_spin.first.c_str() : nullptr);
  put("OMP_WAIT_POLICY", saved_policy.second ? saved_policy.first.c_str() : nullptr);
  put(kWaitMark, saved_mark.second ? saved_mark.first.c_str() : nullptr);
}

TEST_F(Threads, StaticDivisionIsOpenMPsStaticSchedule) {
  struct Case {
    int lo, hi;
  };
  for (const Case c : {Case{1, 100}, Case{1, 7}, Case{5, 5}, Case{1, 0}, Case{-3, 10}, Case{1, 1001}}) {
    for (int nt : {1, 2, 3, 4, 8}) {
      SCOPED_TRACE(std::to_string(c.lo) + ".." + std::to_string(c.hi) + " on " + std::to_string(nt));
      int next = c.lo, smallest = 1 << 30, largest = 0;
      for (int t = 0; t < nt; ++t) {
        const Range r = static_range(c.lo, c.hi, t, nt);
        EXPECT_EQ(r.first, next);
        const int size = r.last - r.first + 1;
        EXPECT_GE(size, 0);
        smallest = std::min(smallest, size);
        largest = std::max(largest, size);
        next = r.last + 1;
      }
      EXPECT_EQ(next, std::max(c.hi + 1, c.lo));
      EXPECT_LE(largest - smallest, 1);

      const int count = std::max(0, c.hi - c.lo + 1);
      std::vector<int> owner(static_cast<size_t>(count), -1), mine(static_cast<size_t>(count), -1);
      omp_set_num_threads(nt);
#pragma omp parallel
      {
#pragma omp for schedule(static)
        for (int i = c.lo; i <= c.hi; ++i) owner[static_cast<size_t>(i - c.lo)] = omp_get_thread_num();
        const Range r = thread_range(c.lo, c.hi);
        for (int i = r.first; i <= r.last; ++i) mine[static_cast<size_t>(i - c.lo)] = omp_get_thread_num();
      }
      EXPECT_EQ(mine, owner);
    }
  }
}

// Shares cover the range in thread order, each part its share of the items, for the team they
// were set for; another team size takes the static division. A loop's share_of and the region's
// thread_range give a thread the same items.
TEST_F(Threads, SharedDivisionFollowsTheShares) {
  const double skew[4] = {1.0, 3.0, 2.0, 2.0};
  set_team_shares(4, skew);
  for (const int count : {1000, 7, 1, 0}) {
    for (const int nt : {4, 3}) {
      SCOPED_TRACE(std::to_string(count) + " items on " + std::to_string(nt));
      int next = 1;
      for (int t = 0; t < nt; ++t) {
        const Range r = shared_range(1, count, t, nt);
        const Range s = static_range(1, count, t, nt);
        EXPECT_EQ(r.first, next);
        EXPECT_GE(r.last, r.first - 1);
        if (nt == 4) {
          EXPECT_NEAR(r.last - r.first + 1, count * skew[t] / 8.0, 1.0);
        } else {
          EXPECT_EQ(r.first, s.first);
          EXPECT_EQ(r.last, s.last);
        }
        next = r.last + 1;
      }
      EXPECT_EQ(next, count + 1);
    }
  }
  omp_set_num_threads(4);
  std::vector<int> owner(1001, -1), mine(1001, -1);
#pragma omp parallel
  {
    for (const int i : share_of(1, 1000)) owner[static_cast<size_t>(i)] = omp_get_thread_num();
    const Range r = thread_range(1, 1000);
    for (int i = r.first; i <= r.last; ++i) mine[static_cast<size_t>(i)] = omp_get_thread_num();
  }
  EXPECT_EQ(mine, owner);
  EXPECT_EQ(std::count(owner.begin() + 1, owner.end(), 1), 375);
  // The loop's time counts towards the speeds of the team the shares are for, not of another.
  for (int t = 0; t < 4; ++t) EXPECT_GT(thread_busy[t].ticks, 0u) << t;
  set_team_shares(4, skew);
  omp_set_num_threads(2);
#pragma omp parallel
  for (const int i : share_of(1, 1000)) owner[static_cast<size_t>(i)] = omp_get_thread_num();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(thread_busy[t].ticks, 0u) << t;
  EXPECT_EQ(std::count(owner.begin() + 1, owner.end(), 1), 500);
}

// A stealing loop does every item once, whatever the range and the team; a thread held up at the
// start finds most of its part done by the others; a team smaller than the one set up for takes
// the plain division.
TEST_F(Threads, StealingLoopDoesEveryItemOnceAndRelievesASlowThread) {
  for (const int count : {0, 1, 5, 63, 1000, 100000}) {
    for (const int nt : {1, 3, 4, 8}) {
      SCOPED_TRACE(std::to_string(count) + " items on " + std::to_string(nt));
      omp_set_num_threads(nt);
      std::vector<std::atomic<int>> done(static_cast<size_t>(count) + 2);
      StealRanges ranges(1, count, nt);
#pragma omp parallel
      ranges.run([&](int first, int last) {
        EXPECT_LE(first, last);
        for (int i = first; i <= last; ++i) done[static_cast<size_t>(i)].fetch_add(1);
      });
      for (int i = 0; i <= count + 1; ++i) EXPECT_EQ(done[static_cast<size_t>(i)].load(), i >= 1 && i <= count ? 1 : 0) << i;
    }
  }
  omp_set_num_threads(4);
  const int count = 4000;
  std::vector<int> by(count + 1, -1);
  StealRanges ranges(1, count, 4);
#pragma omp parallel
  {
    if (omp_get_thread_num() == 0) {
      timespec pause{0, 200000000L};
      nanosleep(&pause, nullptr);
    }
    ranges.run([&](int first, int last) {
      for (int i = first; i <= last; ++i) by[static_cast<size_t>(i)] = omp_get_thread_num();
    });
  }
  EXPECT_EQ(std::count(by.begin() + 1, by.end(), -1), 0);
  EXPECT_LT(std::count(by.begin() + 1, by.end(), 0), count / 8);
  // A loop of a few costly items (a factorisation's blocks, two a thread on 8): a thread slowed
  // in its first item finds its second taken.
  omp_set_num_threads(8);
  std::vector<int> block_by(17, -1);
  StealRanges blocks(1, 16, 8);
#pragma omp parallel
  blocks.run([&](int first, int last) {
    for (int i = first; i <= last; ++i) {
      block_by[static_cast<size_t>(i)] = omp_get_thread_num();
      if (i == 1) {
        timespec pause{0, 200000000L};
        nanosleep(&pause, nullptr);
      }
    }
  });
  EXPECT_EQ(std::count(block_by.begin() + 1, block_by.end(), -1), 0);
  EXPECT_NE(block_by[2], block_by[1]);
  omp_set_num_threads(4);
  // Set up for 4, run by 2: each takes its plain part.
  StealRanges four(1, count, 4);
  omp_set_num_threads(2);
#pragma omp parallel
  four.run([&](int first, int last) {
    for (int i = first; i <= last; ++i) by[static_cast<size_t>(i)] = omp_get_thread_num();
  });
  EXPECT_EQ(std::count(by.begin() + 1, by.end(), 1), count / 2);
  EXPECT_EQ(by[count / 2], 0);
}

// The shares move half way towards the speeds measured, a slow thread giving work to the others;
// a stalled one keeps about half an equal part; too short a measurement changes nothing, and a
// new team size starts from equal parts.
TEST_F(Threads, SharesFollowTheMeasuredSpeeds) {
  const auto share = [](int t) {
    return static_cast<double>(team_shares.cum[static_cast<size_t>(t) + 1] - team_shares.cum[static_cast<size_t>(t)]) /
           static_cast<double>(team_shares.cum[4]);
  };
  const auto measured = [](std::uint64_t t0, std::uint64_t t1, std::uint64_t t2, std::uint64_t t3) {
    thread_busy[0].ticks = t0;
    thread_busy[1].ticks = t1;
    thread_busy[2].ticks = t2;
    thread_busy[3].ticks = t3;
  };
  update_shares(4);  // a new team: equal parts
  ASSERT_EQ(team_shares.nt, 4);
  for (int t = 0; t < 4; ++t) EXPECT_DOUBLE_EQ(share(t), 0.25);
  const std::uint64_t m = kSharesMinTicks;
  measured(m, 2 * m, m, m);  // thread 1 took twice as long for the same part
  update_shares(4);
  // Balanced shares would be 2:1:2:2 of 7; half way from a quarter each.
  EXPECT_NEAR(share(1), 0.5 * 0.25 + 0.5 / 7.0, 1e-5);
  EXPECT_NEAR(share(0), 0.5 * 0.25 + 1.0 / 7.0, 1e-5);
  measured(1, 1, 1, 1);  // too short to tell
  update_shares(4);
  EXPECT_NEAR(share(1), 0.5 * 0.25 + 0.5 / 7.0, 1e-5);
  set_team_shares(4, nullptr);
  for (int round = 0; round < 6; ++round) {
    measured(m, 1000 * m, m, m);  // thread 1 all but stalled
    update_shares(4);
  }
  EXPECT_GT(share(1), 0.1);
  EXPECT_LT(share(1), 0.13);
  EXPECT_NEAR(share(0), share(2), 1e-5);
  update_shares(2);
  EXPECT_EQ(team_shares.nt, 2);
  EXPECT_EQ(shared_range(1, 10, 0, 2).last, 5);
}

// Terms whose sum depends on the order of the additions (a large value swallows small ones added
// after it): the result is init, then each fixed block's partial in block order, the same bits at
// every thread count; a range of one block is one serial chain.
TEST_F(Threads, OrderedSumsAddFixedBlocksInOrder) {
  for (int n : {1003, 3 * kSumBlock + 517}) {
    std::vector<float> x(static_cast<size_t>(n) + 1);
    for (int i = 1; i <= n; ++i)
      x[static_cast<size_t>(i)] = (i % 97 == 0) ? 3.0e7f : 0.37f * static_cast<float>(i % 13);
    float want0 = 0.25f, want1 = 0.0f, plain = 0.0f;
    for (int first = 1; first <= n; first += kSumBlock) {
      float p0 = 0.0f, p1 = 0.0f;
      for (int i = first; i <= std::min(n, first + kSumBlock - 1); ++i) {
        p0 += x[static_cast<size_t>(i)];
        p1 += x[static_cast<size_t>(i)] * x[static_cast<size_t>(i)];
      }
      want0 += p0;
      want1 += p1;
      plain += p0;
    }
    for (int nt : {1, 2, 3, 4, 7}) {
      omp_set_num_threads(nt);
      for (int repeat = 0; repeat < 3; ++repeat) {
        const auto s = ordered_sums<2>(1, n,
                                       [&](int first, int last, std::array<float, 2>& acc) {
                                         for (int i = first; i <= last; ++i) {
                                           acc[0] += x[static_cast<size_t>(i)];
                                           acc[1] += x[static_cast<size_t>(i)] * x[static_cast<size_t>(i)];
                                         }
                                       },
                                       {0.25f, 0.0f});
        EXPECT_EQ(std::memcmp(&s[0], &want0, sizeof(float)), 0) << n << " " << nt << ": " << s[0] << " " << want0;
        EXPECT_EQ(std::memcmp(&s[1], &want1, sizeof(float)), 0) << n << " " << nt;
      }
      // The one-term form starts from 0.
      const float got = ordered_sum(1, n, [&](int i) { return x[static_cast<size_t>(i)]; });
      EXPECT_EQ(std::memcmp(&got, &plain, sizeof(float)), 0) << n << " " << nt;
      EXPECT_EQ(ordered_sum(5, 4, [&](int i) { return x[static_cast<size_t>(i)]; }), 0.0f);
    }
  }
}

// A team's sums are the ordered sums' and the block sums' to the bit on every thread of any team,
// run after run, so that every thread takes the same decisions from them; the element-wise op
// before each term is done once per element; a sum's total stays right while the next sum's
// partials are written (the two sets of partials used in turn), and a sum whose total is formed
// after the region (block_partials, block_total) gives the same bits.
TEST_F(Threads, TeamSumsAreTheOrderedSumsOnEveryThread) {
  for (int n : {5, 1003, 3 * 7 * kSumBlock + 517}) {
    std::vector<float> x(static_cast<size_t>(n) + 1);
    for (int i = 1; i <= n; ++i)
      x[static_cast<size_t>(i)] = (i % 97 == 0) ? 3.0e7f : 0.37f * static_cast<float>(i % 13) - 1.0f;
    const auto body = [&](int first, int last, std::array<float, 2>& acc) {
      for (int i = first; i <= last; ++i) {
        acc[0] += x[static_cast<size_t>(i)];
        acc[1] += x[static_cast<size_t>(i)] * x[static_cast<size_t>(i)];
      }
    };
    omp_set_num_threads(1);
    const auto want = ordered_sums<2>(1, n, body, {0.25f, 0.0f});
    // The block sum of block length K: the first n mod K terms, then blocks of kSumBlock / K
    // whole K-groups (some kSumBlock items), each a chain from zero, added in block order.
    const auto block_sum = [&](auto k, const std::vector<float>& v) {
      constexpr int K = decltype(k)::value;
      const int r = n % K, items = kSumBlock / K * K;
      float total = 0.0f;
      for (int i = 1; i <= r; ++i) total += v[static_cast<size_t>(i)] * 2.0f;
      for (int first = r + 1; first <= n; first += items) {
        float s = 0.0f;
        for (int i = first; i <= std::min(n, first + items - 1); ++i) s += v[static_cast<size_t>(i)] * 2.0f;
        total += s;
      }
      return total;
    };
    const float want5 = block_sum(std::integral_constant<int, 5>{}, x);
    const float want7 = block_sum(std::integral_constant<int, 7>{}, x);
    for (int nt : {1, 2, 3, 4, 8}) {
      SCOPED_TRACE(std::to_string(n) + " items, " + std::to_string(nt) + " threads");
      omp_set_num_threads(nt);
      std::vector<float> y = x;
      std::vector<int> visits(static_cast<size_t>(n) + 1, 0), owner(static_cast<size_t>(n) + 1, -1);
      std::vector<Range> rows(static_cast<size_t>(nt), Range{1, 0});
      std::vector<float> deferred(static_cast<size_t>(Team::block_partial_count<7>(n)));
      std::vector<std::array<float, 4>> got(static_cast<size_t>(nt), {-1.0f, -1.0f, -1.0f, -1.0f});
      int team = 0;
      team_run(n, [&](Team& tm) {
        if (tm.lead()) team = tm.size();
        std::array<float, 4> mine{};
        for (int repeat = 0; repeat < 3; ++repeat) {
          const auto s = tm.sums<2>(1, n, body, {0.25f, 0.0f});
          mine[0] = s[0];
          mine[1] = s[1];
        }
        // op doubles each element once, the term reads the doubled one.
        mine[2] = tm.block_sum_after<5>(n, [&](int i) {
          y[static_cast<size_t>(i)] *= 2.0f;
          ++visits[static_cast<size_t>(i)];
          owner[static_cast<size_t>(i)] = tm.thread();
        }, [&](int i) { return y[static_cast<size_t>(i)]; });
        rows[static_cast<size_t>(tm.thread())] = tm.block_rows<5>(n);
        tm.block_partials<7>(n, [](int) {}, [&](int i) { return y[static_cast<size_t>(i)]; }, deferred.data());
        got[static_cast<size_t>(tm.thread())] = mine;
      });
      EXPECT_EQ(team, n >= kTeamMinItems ? nt : 1);
      for (int t = 0; t < team; ++t) {
        const std::array<float, 4>& g = got[static_cast<size_t>(t)];
        EXPECT_EQ(std::memcmp(&g[0], &want[0], sizeof(float)), 0) << "thread " << t << ": " << g[0] << " " << want[0];
        EXPECT_EQ(std::memcmp(&g[1], &want[1], sizeof(float)), 0) << "thread " << t;
        EXPECT_EQ(std::memcmp(&g[2], &want5, sizeof(float)), 0) << "thread " << t << ": " << g[2] << " " << want5;
      }
      const float late = Team::block_total<7>(n, deferred.data());
      EXPECT_EQ(std::memcmp(&late, &want7, sizeof(float)), 0) << late << " " << want7;
      EXPECT_EQ(std::count(visits.begin() + 1, visits.end(), 1), n);
      // block_rows names each thread's elements of those sums as one run.
      for (int i = 1; i <= n; ++i) {
        const int t = owner[static_cast<size_t>(i)];
        ASSERT_GE(t, 0);
        const Range r = rows[static_cast<size_t>(t)];
        EXPECT_TRUE(i >= r.first && i <= r.last) << i << " thread " << t;
      }
      int covered = 0;
      for (int t = 0; t < team; ++t) covered += std::max(0, rows[static_cast<size_t>(t)].last - rows[static_cast<size_t>(t)].first + 1);
      EXPECT_EQ(covered, n);
    }
  }
}

// A thread that comes late to a team's sums leaves its blocks to the others: every element's op
// runs once and each sum is the same bits as from its blocks in order, whoever formed them. The
// last thread here starts only once the others have taken every block, its own part too (or
// after ten seconds, when nobody takes them).
TEST_F(Threads, TeamSumsLeaveALateThreadsBlocksToTheOthers) {
  const int n = 40003;
  std::vector<float> x(static_cast<size_t>(n) + 1);
  for (int i = 1; i <= n; ++i)
    x[static_cast<size_t>(i)] = 1.0f / static_cast<float>(i % 97 + 1) + 1e-3f * static_cast<float>(i % 13);
  struct Got {
    std::array<float, 2> pair{};
    std::array<float, 1> plain{};
  };
  const auto run = [&](int nt, bool late, std::vector<int>& owner) {
    omp_set_num_threads(nt);
    std::vector<float> y(x);
    std::vector<int> visits(static_cast<size_t>(n) + 1, 0);
    std::atomic<int> taken{0};
    std::vector<Got> got(static_cast<size_t>(nt));
    const int pair_blocks = Team::block_partial_count<5>(n) - 1, plain_blocks = (n + kSumBlock - 1) / kSumBlock;
    const auto wait_until = [&](int count) {
      const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (taken.load() < count && std::chrono::steady_clock::now() < give_up) std::this_thread::yield();
    };
    team_run(n, [&](Team& tm) {
      const bool slow = late && tm.thread() == tm.size() - 1;
      Got& g = got[static_cast<size_t>(tm.thread())];
      if (slow) wait_until(pair_blocks);
      g.pair = tm.block_sums_after<5, 2>(
          n,
          [&](int first, int last) {
            if (first <= last && first > n % 5) ++taken;
          },
          [&](int i) {
            y[static_cast<size_t>(i)] *= 2.0f;
            ++visits[static_cast<size_t>(i)];
            owner[static_cast<size_t>(i)] = tm.thread();
          },
          [&](int i, std::array<float, 2>& t) {
            t[0] = y[static_cast<size_t>(i)];
            t[1] = y[static_cast<size_t>(i)] * x[static_cast<size_t>(i)];
          });
      if (slow) wait_until(pair_blocks + plain_blocks);
      g.plain = tm.sums<1>(1, n, [&](int first, int last, std::array<float, 1>& acc) {
        ++taken;
        for (int i = first; i <= last; ++i) acc[0] += y[static_cast<size_t>(i)] - x[static_cast<size_t>(i)];
      });
    });
    EXPECT_EQ(std::count(visits.begin() + 1, visits.end(), 1), n);
    for (const Got& g : got) {
      EXPECT_EQ(std::memcmp(&g.pair, &got[0].pair, sizeof g.pair), 0);
      EXPECT_EQ(std::memcmp(&g.plain, &got[0].plain, sizeof g.plain), 0);
    }
    return got[0];
  };
  std::vector<int> owner(static_cast<size_t>(n) + 1, -1);
  const Got want = run(1, false, owner);
  for (const int nt : {2, 3, 4, 8}) {
    SCOPED_TRACE(std::to_string(nt) + " threads");
    for (const bool late : {false, true}) {
      const Got g = run(nt, late, owner);
      EXPECT_EQ(std::memcmp(&g.pair, &want.pair, sizeof g.pair), 0) << g.pair[0] << " " << want.pair[0];
      EXPECT_EQ(std::memcmp(&g.plain, &want.plain, sizeof g.plain), 0) << g.plain[0] << " " << want.plain[0];
      if (late) {
        EXPECT_EQ(std::count(owner.begin() + 1, owner.end(), nt - 1), 0);
      }
    }
  }
}

// The extreme's value and the lowest index that holds it, whatever the thread count; values that
// are not numbers never count.
TEST_F(Threads, ExtremesTieToTheLowestIndexAndPassOverNaN) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<float> x(101, 1.0f);
  x[9] = nan;
  for (int i : {37, 64, 99}) x[static_cast<size_t>(i)] = 5.0f;   // the maximum, in three threads' parts
  for (int i : {80, 21, 55}) x[static_cast<size_t>(i)] = -2.0f;  // the minimum
  x[3] = nan;
  const auto term = [&](int i) { return x[static_cast<size_t>(i)]; };
  for (int nt : {1, 2, 3, 4, 8}) {
    omp_set_num_threads(nt);
    const Extreme<float> mx = ordered_max(1, 100, term), mn = ordered_min(1, 100, term);
    EXPECT_EQ(mx.value, 5.0f);
    EXPECT_EQ(mx.index, 37) << nt;
    EXPECT_EQ(mn.value, -2.0f);
    EXPECT_EQ(mn.index, 21) << nt;
    // A first value that is not a number does not start the search.
    EXPECT_EQ(ordered_max(3, 4, term).index, 4);
    EXPECT_EQ(ordered_max(3, 3, term).index, 0);
    EXPECT_EQ(ordered_min(10, 9, term).index, 0);
    // Integer terms, ties everywhere: the first cell.
    EXPECT_EQ(ordered_max(1, 100, [](int) { return 7; }).index, 1);
    EXPECT_EQ(ordered_min(1, 100, [](int i) { return i / 50; }).index, 1);
    // Several maxima in one pass: each the one of its term alone.
    const auto other = [&](int i) { return i % 7 == 3 ? 9.0f : (i == 50 ? nan : 0.5f * static_cast<float>(i % 5)); };
    const auto both = ordered_maxes<3>(1, 100, [&](int i, int k) { return k == 0 ? term(i) : k == 1 ? other(i) : -term(i); });
    const Extreme<float> want[3] = {ordered_max(1, 100, term), ordered_max(1, 100, other),
                                    ordered_max(1, 100, [&](int i) { return -term(i); })};
    for (size_t k = 0; k < 3; ++k) {
      EXPECT_EQ(both[k].value, want[k].value) << nt << " " << k;
      EXPECT_EQ(both[k].index, want[k].index) << nt << " " << k;
    }
    EXPECT_EQ(both[1].index, 3);
    EXPECT_EQ(both[2].index, 21);
    EXPECT_EQ(ordered_maxes<2>(5, 4, [&](int i, int) { return term(i); })[1].index, 0);
    // The same maxima as a pass of a region the caller opens, combined after it: the region may
    // have fewer threads than the count in force, and a part may hold only NaNs or nothing.
    OrderedMaxesInRegion<3, float> parts;
    for (int team : {nt, std::max(1, nt - 1)}) {
      parts.begin();
#pragma omp parallel num_threads(team)
      parts.part(1, 100, [&](int i, int k) { return k == 0 ? term(i) : k == 1 ? other(i) : -term(i); });
      const auto in_region = parts.total();
      for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(in_region[k].value, want[k].value) << nt << " " << team << " " << k;
        EXPECT_EQ(in_region[k].index, want[k].index) << nt << " " << team << " " << k;
      }
    }
    parts.begin();
#pragma omp parallel
    parts.part(3, 3, [&](int i, int) { return term(i); });
    EXPECT_EQ(parts.total()[0].index, 0);
    // Runs taken in any order by any thread (last run first here, each thread a run at a time):
    // equal values still go to the lowest cell (other() ties at 9 from cell 3 on every 7th).
    for (const int run : {1, 6, 100}) {
      parts.begin();
      const int runs = (100 + run - 1) / run;
      std::atomic<int> next{0};
#pragma omp parallel
      for (int r = next++; r < runs; r = next++) {
        const int lo = 100 - (r + 1) * run + 1;
        parts.add(std::max(lo, 1), lo + run - 1,
                  [&](int i, int k) { return k == 0 ? term(i) : k == 1 ? other(i) : -term(i); });
      }
      const auto in_runs = parts.total();
      for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(in_runs[k].value, want[k].value) << nt << " " << run << " " << k;
        EXPECT_EQ(in_runs[k].index, want[k].index) << nt << " " << run << " " << k;
      }
    }
  }
}

TEST_F(Threads, FirstFailingCellIsTheLowestWhateverThreadFindsIt) {
  for (int nt : {1, 2, 3, 4, 8}) {
    omp_set_num_threads(nt);
    EXPECT_EQ(first_failing(1, 100, [](int i) { return i == 90 || i == 57 || i == 12; }), 12) << nt;
    EXPECT_EQ(first_failing(1, 100, [](int i) { return i == 100; }), 100) << nt;
    EXPECT_EQ(first_failing(1, 100, [](int) { return false; }), 0) << nt;
    EXPECT_EQ(first_failing(1, 0, [](int) { return true; }), 0) << nt;
    // A range long enough for the team, the lowest failure in any run of it.
    for (const int at : {1, 12, 5003, 19999}) {
      EXPECT_EQ(first_failing(1, 20000, [&](int i) { return i == at || i == 20000 || (i > 7000 && i % 977 == 0); }),
                std::min(at, 7816))
          << nt << " " << at;
      EXPECT_EQ(first_failing(3, 20000, [&](int i) { return i >= at; }), std::max(at, 3)) << nt << " " << at;
    }
    EXPECT_EQ(first_failing(1, 20000, [](int) { return false; }), 0) << nt;
  }
}

// A grid of nx rows of cells with their four neighbours linked both ways, and with `across` one
// link from cell 3 to cell n - 5 as well; each cell's neighbours into nbs. A dummy linked to each
// cell links nothing.
std::vector<std::vector<int>> rows_stencil(NeighbourWaits& waits, int nx, int n, bool across) {
  waits.reset(n);
  std::vector<std::vector<int>> nbs(static_cast<size_t>(n) + 1);
  const auto link = [&](int i, int j) {
    waits.link(i, j);
    nbs[static_cast<size_t>(i)].push_back(j);
    nbs[static_cast<size_t>(j)].push_back(i);
  };
  for (int i = 1; i <= n; ++i) {
    if (i % nx != 0) link(i, i + 1);
    if (i + nx <= n) link(i, i + nx);
    waits.link(i, n + i);
  }
  if (across) link(3, n - 5);
  return nbs;
}

// Waits for neighbours only: a thread reads its cells' neighbours after their threads' first loop
// and overwrites what they read in it, on a grid of rows and on one with a link across it, with
// equal and unequal shares; one thread starts late in every round, so a missing wait shows.
TEST_F(Threads, NeighbourWaitsHoldEachThreadForItsNeighbours) {
  const int nx = 40, ny = 60, n = nx * ny;
  for (const bool across : {false, true}) {
    NeighbourWaits waits;
    const std::vector<std::vector<int>> nbs = rows_stencil(waits, nx, n, across);
    EXPECT_EQ(waits.cells(), n);
    const double unequal[4] = {1.0, 3.0, 1.0, 2.0};
    for (const auto& [nt, shares] : {std::pair{4, false}, std::pair{4, true}, std::pair{3, false}, std::pair{8, false}}) {
      SCOPED_TRACE(::testing::Message() << nt << " threads" << (shares ? ", unequal shares" : "")
                                        << (across ? ", a link across" : ""));
      set_team_shares(shares ? nt : 0, shares ? unequal : nullptr);
      omp_set_num_threads(nt);
      for (int late = 0; late < nt; ++late) {
        std::vector<int> a(static_cast<size_t>(n) + 1, 0), b(static_cast<size_t>(n) + 1), seen(static_cast<size_t>(n) + 1),
            sum(static_cast<size_t>(n) + 1);
        for (int i = 1; i <= n; ++i) b[static_cast<size_t>(i)] = i;
        int wrong = 0;
        waits.begin();
#pragma omp parallel reduction(+ : wrong)
        {
          for (int round = 1; round <= 2; ++round) {
            if (omp_get_thread_num() == late) {
              const timespec pause{0, 3000000};
              nanosleep(&pause, nullptr);
            }
            // First loop: write a at its cells, read b at the neighbours.
            for (const int i : share_of(1, n)) {
              a[static_cast<size_t>(i)] = round * i;
              int s = 0;
              for (const int j : nbs[static_cast<size_t>(i)]) s += b[static_cast<size_t>(j)];
              sum[static_cast<size_t>(i)] = s;
            }
            waits.arrive();
            waits.wait_for_neighbours();
            // Second loop: read a at the neighbours, then write b at its cells.
            for (const int i : share_of(1, n)) {
              for (const int j : nbs[static_cast<size_t>(i)]) wrong += a[static_cast<size_t>(j)] != round * j ? 1 : 0;
              int s = 0;
              for (const int j : nbs[static_cast<size_t>(i)]) s += (round - 1) * n + j;
              wrong += sum[static_cast<size_t>(i)] != s ? 1 : 0;
              seen[static_cast<size_t>(i)] = round;
            }
            waits.arrive();
            waits.wait_for_neighbours();
            for (const int i : share_of(1, n)) b[static_cast<size_t>(i)] = round * n + i;
            waits.arrive();
            waits.wait_for_neighbours();
          }
        }
        EXPECT_EQ(wrong, 0) << "late thread " << late;
        EXPECT_EQ(std::count(seen.begin() + 1, seen.end(), 2), n);
      }
    }
  }
}

// The same waits by runs that any thread takes: a run's second pass reads what the first passes
// of its neighbours' runs wrote and then overwrites what they read; the thread that takes a chosen
// run stalls in its first pass while the others go on.
TEST_F(Threads, NeighbourWaitsByRunsHoldEachRunForItsNeighbours) {
  const int nx = 40, ny = 60, n = nx * ny;
  for (const bool across : {false, true}) {
    NeighbourWaits waits;
    const std::vector<std::vector<int>> nbs = rows_stencil(waits, nx, n, across);
    ASSERT_EQ(waits.runs(), (n - 1) / NeighbourWaits::kRun + 1);
    for (const int nt : {3, 4, 8}) {
      omp_set_num_threads(nt);
      for (const int stalled : {0, waits.runs() / 2, waits.runs() - 1}) {
        SCOPED_TRACE(::testing::Message() << nt << " threads, run " << stalled << " stalled"
                                          << (across ? ", a link across" : ""));
        std::vector<int> a(static_cast<size_t>(n) + 1, 0), b(static_cast<size_t>(n) + 1), sum(static_cast<size_t>(n) + 1);
        std::vector<int> seen(static_cast<size_t>(n) + 1, 0);
        for (int i = 1; i <= n; ++i) b[static_cast<size_t>(i)] = i;
        int wrong = 0;
        for (int round = 1; round <= 2; ++round) {
          waits.begin_runs();
          StealRanges first(0, waits.runs() - 1, nt), second(0, waits.runs() - 1, nt);
#pragma omp parallel reduction(+ : wrong)
          {
            first.run([&](int r0, int r1) {
              for (int r = r0; r <= r1; ++r) {
                if (r == stalled) {
                  const timespec pause{0, 3000000};
                  nanosleep(&pause, nullptr);
                }
                const Range c = waits.run_cells(r);
                for (int i = c.first; i <= c.last; ++i) {
                  a[static_cast<size_t>(i)] = round * i;
                  int s = 0;
                  for (const int j : nbs[static_cast<size_t>(i)]) s += b[static_cast<size_t>(j)];
                  sum[static_cast<size_t>(i)] = s;
                }
                waits.run_done(r);
              }
            });
            second.run([&](int r0, int r1) {
              for (int r = r0; r <= r1; ++r) {
                waits.wait_for_reach(r);
                const Range c = waits.run_cells(r);
                for (int i = c.first; i <= c.last; ++i) {
                  int s = 0;
                  for (const int j : nbs[static_cast<size_t>(i)]) {
                    wrong += a[static_cast<size_t>(j)] != round * j ? 1 : 0;
                    s += (round - 1) * n + j;
                  }
                  wrong += sum[static_cast<size_t>(i)] != s ? 1 : 0;
                  b[static_cast<size_t>(i)] = round * n + i;
                  ++seen[static_cast<size_t>(i)];
                }
              }
            });
          }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(std::count(seen.begin() + 1, seen.end(), 2), n);
      }
    }
  }
}

// Three passes by runs (begin_runs(2)): a run's third pass reads at its neighbours what their
// runs' second passes wrote, the thread of a chosen run stalling in its second pass; a one-pass use
// between the rounds carries the counts on.
TEST_F(Threads, NeighbourWaitsByRunsHoldAThirdPassForTheSecond) {
  const int nx = 40, ny = 60, n = nx * ny;
  NeighbourWaits waits;
  const std::vector<std::vector<int>> nbs = rows_stencil(waits, nx, n, true);
  for (const int nt : {3, 8}) {
    omp_set_num_threads(nt);
    for (const int stalled : {0, waits.runs() / 2, waits.runs() - 1}) {
      SCOPED_TRACE(::testing::Message() << nt << " threads, run " << stalled << " stalled");
      std::vector<int> a(static_cast<size_t>(n) + 1, 0), b(static_cast<size_t>(n) + 1, 0);
      int wrong = 0;
      for (int round = 1; round <= 2; ++round) {
        waits.begin_runs(2);
        const int runs = waits.runs();
        StealRanges first(0, runs - 1, nt), second(0, runs - 1, nt), third(0, runs - 1, nt);
#pragma omp parallel reduction(+ : wrong)
        {
          first.run([&](int r0, int r1) {
            for (int r = r0; r <= r1; ++r) {
              const Range c = waits.run_cells(r);
              for (int i = c.first; i <= c.last; ++i) a[static_cast<size_t>(i)] = round * i;
              waits.run_done(r);
            }
          });
          second.run([&](int r0, int r1) {
            for (int r = r0; r <= r1; ++r) {
              waits.wait_for_reach(r);
              if (r == stalled) {
                const timespec pause{0, 3000000};
                nanosleep(&pause, nullptr);
              }
              const Range c = waits.run_cells(r);
              for (int i = c.first; i <= c.last; ++i) {
                int s = 0;
                for (const int j : nbs[static_cast<size_t>(i)]) s += a[static_cast<size_t>(j)];
                b[static_cast<size_t>(i)] = s;
              }
              waits.run_done(r, 2);
            }
          });
          third.run([&](int r0, int r1) {
            for (int r = r0; r <= r1; ++r) {
              waits.wait_for_reach(r, 2);
              const Range c = waits.run_cells(r);
              for (int i = c.first; i <= c.last; ++i)
                for (const int j : nbs[static_cast<size_t>(i)]) {
                  int s = 0;
                  for (const int m : nbs[static_cast<size_t>(j)]) s += round * m;
                  wrong += b[static_cast<size_t>(j)] != s ? 1 : 0;
                }
            }
          });
        }
        // A one-pass use between: its counts must not let the next round's passes through early.
        waits.begin_runs();
#pragma omp parallel for
        for (int r = 0; r < runs; ++r) waits.run_done(r);
      }
      EXPECT_EQ(wrong, 0);
    }
  }
}

TEST_F(Threads, ThreadListsJoinInIncreasingOrder) {
  // Long enough for a team; the parts are reused between uses, and a smaller team after a larger
  // one leaves no item of the larger one's parts.
  const int n = 5000;
  const std::function<bool(int)> keeps[] = {[](int i) { return i % 7 == 3 || i > 4990; }, [](int) { return false; },
                                            [](int) { return true; }, [](int i) { return i == 1 || i == n; }};
  ThreadLists lists;
  std::vector<int> got = {42};
  for (const auto& keep : keeps) {
    std::vector<int> want;
    for (int i = 1; i <= n; ++i)
      if (keep(i)) want.push_back(i);
    for (int nt : {8, 3, 1, 2}) {
      omp_set_num_threads(nt);
      lists.begin();
#pragma omp parallel
      for (const int i : share_of(1, n))
        if (keep(i)) lists.mine().push_back(i);
      lists.join(got);
      EXPECT_EQ(got, want) << nt;
    }
  }
  lists.begin();
  lists.join(got);
  EXPECT_TRUE(got.empty());
}

TEST(OneBasedView, ElementIIsElementI) {
  Array1<float> a(5);
  for (int i = 1; i <= 5; ++i) a(i) = static_cast<float>(10 * i);
  const auto v = one_based(a);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(v[i], a(i));
  v[3] = -1.0f;
  EXPECT_EQ(a(3), -1.0f);
  const Array1<float>& ca = a;
  EXPECT_EQ(one_based(ca)[5], 50.0f);
  EXPECT_EQ(one_based(a.data() + 1)[1], a(2));
#ifdef TAV_CHECK_BOUNDS
  // A view of an array that does not start at 1 would shift every index.
  Array1<float> from_zero(0, 4);
  support::ConsoleCapture quiet;
  EXPECT_THROW(one_based(from_zero), RunStop);
#endif
}

}  // namespace
}  // namespace tav
