/*
 * Builds the job that searches the real system, and runs a job on a thread of its own. The job
 * polls a stop function that turns true on a cancel or once the deadline has passed, and returns
 * its result. The thread stores that result, then raises the finished flag, then calls the
 * callback unless the search was cancelled.
 */
#include "discovery/game_search.h"

#include <utility>
#include <vector>

#include "platform/registry.h"

namespace vexlor {

GameSearchJob RealGameSearch(const std::string& home, const EnvironmentReader& environment,
                             const std::string& winePrefix, const GameSet& wanted) {
  return [home, winePrefix, wanted,
          environment = DiscoveryEnvironment(environment)](const std::function<bool()>& stop) {
    if (stop()) return GameSearchResult{{}, false, {}};
    const std::vector<std::unique_ptr<RegistryView>> registries = OpenRegistryViews(home, winePrefix);
    DiscoveryInput input;
    input.home = home;
    input.environment = environment;
    // The input holds bare pointers, so the vector that owns the views must live until SearchGames
    // returns.
    for (const auto& registry : registries) input.registries.push_back(registry.get());
    input.stop = stop;
    return SearchGames(input, wanted);
  };
}

GameSearch::GameSearch(GameSearchJob job, Clock::duration limit, std::function<void()> finished)
    : deadline_(Clock::now() + limit) {
  thread_ = std::thread([this, job = std::move(job), finished = std::move(finished)] {
    const std::function<bool()> stop = [this] {
      if (cancelled_.load()) return true;
      if (!expired_.load() && Clock::now() >= deadline_) expired_.store(true);
      return expired_.load();
    };
    GameSearchResult result;
    try {
      result = job(stop);
    } catch (...) {
      // A search that failed found nothing more; the window goes on.
      result.complete = false;
    }
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      result_ = std::move(result);
    }
    // Set after the result is stored, so a caller that sees Finished() reads the final result.
    finished_.store(true);
    if (!cancelled_.load() && finished) finished();
  });
}

GameSearch::~GameSearch() { Cancel(); }

void GameSearch::Cancel() {
  cancelled_.store(true);
  // Joining also waits for a callback already under way; a second call finds nothing to join.
  if (thread_.joinable()) thread_.join();
}

GameSearchResult GameSearch::Result() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return result_;
}

bool GameSearch::TimedOut() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return finished_.load() && !result_.complete && expired_.load() && !cancelled_.load();
}

}  // namespace vexlor
