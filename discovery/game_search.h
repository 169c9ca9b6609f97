// A search for the games on a thread of its own, so that the window never
// waits for it: the window shows at once and fills its folders when the
// search ends. The search stops at its time limit (or when cancelled) with
// what it found until then.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "discovery/discovery.h"

namespace vexlor {

// How long a search for the games may take. A home with the games takes a
// few milliseconds; a search still running after this gives up.
inline constexpr std::chrono::seconds kGameSearchTimeLimit{10};

// What a search does: looks for the games, asking `stop` before each step.
using GameSearchJob = std::function<GameSearchResult(const std::function<bool()>& stop)>;

// The search of the real system for the wanted games: the registries of this
// user (on Linux the Wine prefixes: `winePrefix` and the home's ".wine") are
// opened on the search's thread, as a prefix's registry is megabytes. Only
// a copy of the environment's variables goes to that thread.
GameSearchJob RealGameSearch(const std::string& home, const EnvironmentReader& environment,
                             const std::string& winePrefix, const GameSet& wanted);

class GameSearch {
 public:
  using Clock = std::chrono::steady_clock;

  // Starts `job` on a thread of its own; it is asked to stop once `limit`
  // has passed. `finished` is called on that thread when the job has ended
  // and Finished() is true; it must only pass the news on (to the window's
  // thread), never wait for the caller.
  GameSearch(GameSearchJob job, Clock::duration limit, std::function<void()> finished);
  // Cancel().
  ~GameSearch();
  GameSearch(const GameSearch&) = delete;
  GameSearch& operator=(const GameSearch&) = delete;

  // Asks the search to stop and waits for its thread, which ends after the
  // step it is in. `finished` is not called after this returned.
  void Cancel();

  bool Finished() const { return finished_.load(); }
  // What the search found, once Finished(): complete is false when it
  // stopped at its time limit (or was cancelled) before it looked everywhere.
  GameSearchResult Result() const;
  // True once Finished() when the time limit, not a cancel, ended it early.
  bool TimedOut() const;

 private:
  const Clock::time_point deadline_;
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> expired_{false};
  std::atomic<bool> finished_{false};
  mutable std::mutex mutex_;
  GameSearchResult result_;
  std::thread thread_;
};

}  // namespace vexlor
