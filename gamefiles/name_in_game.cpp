#include "gamefiles/name_in_game.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "gamefiles/text_lines.h"
#include "platform/paths.h"

namespace vexlor {
namespace {

// Commands waiting in the Id engines' buffer while the configuration file
// runs: "exec autoexec.cfg" and its line feed.
constexpr std::uint64_t kQueuedAfterConfig = 18;

class Runner {
 public:
  Runner(const GameScripts& scripts, const std::string& replacedPath, std::string_view replacedBytes)
      : scripts_(scripts), replacedPath_(replacedPath), replacedBytes_(replacedBytes) {}

  StartRun Run() {
    for (Q3Engine engine : Q3Engines) {
      engine_ = engine;
      nameExists_ = false;
      Walk(scripts_.configPath, 0, engine == Q3Engine::Id ? kQueuedAfterConfig : 0);
      if (const std::string autoexec = Find("autoexec.cfg"); !autoexec.empty()) Walk(autoexec, 0, 0);
    }
    return std::move(run_);
  }

 private:
  // The first file of that name in the game's folders; empty when none.
  std::string Find(const std::string& relative) const {
    std::string local = relative;
    std::replace(local.begin(), local.end(), '\\', '/');
    std::replace(local.begin(), local.end(), '/', kPathSeparator);
    for (const std::string& folder : scripts_.searchFolders)
      if (FileExists(folder + local)) return folder + local;
    return {};
  }

  std::size_t Load(const std::string& path) {
    const auto known = std::find(run_.files.begin(), run_.files.end(), path);
    if (known != run_.files.end()) return static_cast<std::size_t>(known - run_.files.begin());
    run_.files.push_back(path);
    FileStamp stamp;
    if (!replacedPath_.empty() && path == replacedPath_) {
      run_.bytes.emplace_back(replacedBytes_);
      stamp = {};
    } else {
      const FileBytes bytes = ReadTextFile(path, &stamp);
      run_.bytes.emplace_back(bytes.View());
    }
    run_.stamps.push_back(stamp);
    for (EngineRun& engine : run_.engines) {
      engine.ran.push_back(false);
      engine.room.push_back(std::numeric_limits<std::uint64_t>::max());
    }
    parsed_[0].emplace_back();
    parsed_[1].emplace_back();
    return run_.files.size() - 1;
  }

  // Shared, as later loads grow the cache while a file runs.
  std::shared_ptr<const std::vector<ScriptCommand>> Commands(std::size_t file) {
    auto& cached = parsed_[static_cast<std::size_t>(engine_)][file];
    if (!cached)
      cached = std::make_shared<const std::vector<ScriptCommand>>(ParseScript(run_.bytes[file], engine_));
    return cached;
  }

  void Walk(const std::string& path, int depth, std::uint64_t queued) {
    const std::size_t file = Load(path);
    EngineRun& run = run_.engines[static_cast<std::size_t>(engine_)];
    const std::size_t length = std::string_view(run_.bytes[file].c_str()).size();  // run as a C string
    if (engine_ == Q3Engine::Id) {
      const std::uint64_t room = IdScriptRoom(queued);
      run.room[file] = std::min(run.room[file], room);
      if (length > room) return;  // the buffer cannot take it: not run at all
    }
    run.ran[file] = true;
    chain_.push_back(file);
    const std::shared_ptr<const std::vector<ScriptCommand>> parsed = Commands(file);
    const std::vector<ScriptCommand>& commands = *parsed;
    for (std::size_t k = 0; k < commands.size(); ++k) {
      const ScriptCommand& command = commands[k];
      if (command.words.empty()) continue;
      RunCommand ran{file, k, command.begin, command.next, {}};
      for (const ScriptWord& word : command.words) ran.words.push_back(word.text);
      run.commands.push_back(std::move(ran));
      if (std::optional<std::string> value = NameSetBy(command, engine_, nameExists_)) {
        run.name = NameSetting{file, k, std::move(*value)};
        nameExists_ = true;
      }
      if (depth >= MaxExecDepth || scripts_.searchFolders.empty()) continue;
      const std::optional<std::string> target = ExecTarget(command, engine_);
      if (!target) continue;
      const std::string found = Find(*target);
      if (found.empty()) continue;
      const auto known = std::find(run_.files.begin(), run_.files.end(), found);
      const bool looping =
          known != run_.files.end() &&
          std::find(chain_.begin(), chain_.end(), std::size_t(known - run_.files.begin())) != chain_.end();
      if (looping) continue;
      // What of this file still waits in the buffer behind the exec command.
      const std::uint64_t rest = length + 1 - std::min<std::uint64_t>(command.next, length + 1);
      Walk(found, depth + 1, queued + rest);
    }
    chain_.pop_back();
  }

  const GameScripts& scripts_;
  const std::string& replacedPath_;
  std::string_view replacedBytes_;
  StartRun run_;
  std::array<std::vector<std::shared_ptr<const std::vector<ScriptCommand>>>, 2> parsed_;
  Q3Engine engine_ = Q3Engine::Id;
  bool nameExists_ = false;
  std::vector<std::size_t> chain_;
};

}  // namespace

const std::optional<NameSetting>& StartRun::Name() const {
  const std::optional<NameSetting>& id = Of(Q3Engine::Id).name;
  return id ? id : Of(Q3Engine::Io).name;
}

StartRun RunAtStart(const GameScripts& scripts, const std::string& replacedPath,
                    std::string_view replacedBytes) {
  return Runner(scripts, replacedPath, replacedBytes).Run();
}

bool SameCommandsApartFrom(const StartRun& a, ByteRange inA, const StartRun& b, ByteRange inB,
                           Q3Engine engine, const std::string& path) {
  auto counted = [engine, &path](const StartRun& run, ByteRange changed) {
    std::vector<const RunCommand*> kept;
    for (const RunCommand& command : run.Of(engine).commands) {
      if (command.words.empty()) continue;
      if (run.files[command.file] == path && changed.begin < changed.end && command.begin < changed.end &&
          changed.begin < command.next)
        continue;
      kept.push_back(&command);
    }
    return kept;
  };
  const std::vector<const RunCommand*> first = counted(a, inA);
  const std::vector<const RunCommand*> second = counted(b, inB);
  return std::equal(first.begin(), first.end(), second.begin(), second.end(),
                    [&](const RunCommand* x, const RunCommand* y) {
                      return x->words == y->words && a.files[x->file] == b.files[y->file];
                    });
}

}  // namespace vexlor
