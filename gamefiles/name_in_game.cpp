#include "gamefiles/name_in_game.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>

#include "gamefiles/text_lines.h"
#include "gamefiles/zip_archive.h"
#include "platform/letter_case.h"
#include "platform/paths.h"

namespace vexlor {
namespace {

// Commands waiting in the Id engines' buffer while the configuration file
// runs: "exec autoexec.cfg" and its line feed.
constexpr std::uint64_t kQueuedAfterConfig = 18;

// The file name of a path, without its folders.
std::string NameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of(std::string("/") + kPathSeparator);
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The engines' order of archive names (FS_PathCmp): a to z as A to Z, "\"
// and ":" as "/", bytes compared as the signed chars of their x86 builds.
bool ArchiveNameBefore(std::string_view a, std::string_view b) {
  auto folded = [](char c) {
    if (c >= 'a' && c <= 'z') return static_cast<signed char>(c - 'a' + 'A');
    if (c == '\\' || c == ':') return static_cast<signed char>('/');
    return static_cast<signed char>(c);
  };
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [&](char x, char y) { return folded(x) < folded(y); });
}

// The .pk3 files of a folder (the extension in any letter case), in the
// order the file system searches them: the last name first.
std::vector<std::string> ArchivesIn(const std::string& folder, bool multiplayerArchives) {
  namespace fs = std::filesystem;
  std::vector<std::string> names;
  std::error_code error;
  fs::directory_iterator it(fs::path(folder), fs::directory_options::skip_permission_denied, error);
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    std::error_code ignored;
    const std::string name = it->path().filename().string();
    if (name.size() > 4 && EqualIgnoringCase(std::string_view(name).substr(name.size() - 4), ".pk3") &&
        it->is_regular_file(ignored))
      names.push_back(name);
  }
  if (!multiplayerArchives) {
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return ArchiveNameBefore(b, a); });
    return names;
  }
  // Sorted with "mp_" read as "zz_"; then "sp_..." is left out and
  // "zz_..." opened as "mp_..." (an archive named "zz_..." itself so opens
  // another file, or none).
  std::vector<std::string> keys;
  for (const std::string& name : names)
    keys.push_back(name.rfind("mp_", 0) == 0 ? "zz" + name.substr(2) : name);
  std::sort(keys.begin(), keys.end(),
            [](const std::string& a, const std::string& b) { return ArchiveNameBefore(b, a); });
  std::vector<std::string> opened;
  for (const std::string& key : keys) {
    if (key.rfind("sp_", 0) == 0) continue;
    const std::string name = key.rfind("zz_", 0) == 0 ? "mp" + key.substr(2) : key;
    if (std::find(names.begin(), names.end(), name) != names.end()) opened.push_back(name);
  }
  return opened;
}

// A file as the file system found it.
struct Found {
  std::string path;   // the loose file, or the archive
  std::string entry;  // the name inside the archive; empty for a loose file
  explicit operator bool() const { return !path.empty(); }
};

class Runner {
 public:
  Runner(const GameScripts& scripts, const std::string& replacedPath, std::string_view replacedBytes)
      : scripts_(scripts), replacedPath_(replacedPath), replacedBytes_(replacedBytes) {}

  StartRun Run() {
    const std::string configName = NameOf(scripts_.configPath);
    localConfigs_ = {"autoexec.cfg", LowerAtoZ(configName)};
    for (Q3Engine engine : Q3Engines) {
      engine_ = engine;
      nameExists_ = false;
      // The Id engines run a configuration file of that name from an
      // archive searched before the folder that holds it.
      Found config{scripts_.configPath, {}};
      if (engine == Q3Engine::Id && !scripts_.searchFolders.empty())
        if (Found found = Find(configName, configName); found && !found.entry.empty()) config = found;
      Walk(config, 0, engine == Q3Engine::Id ? kQueuedAfterConfig : 0);
      if (Found autoexec = Find("autoexec.cfg", "autoexec.cfg")) Walk(autoexec, 0, 0);
    }
    return std::move(run_);
  }

 private:
  // The file the engine finds for a name; `asGiven` is the name as the
  // engine hands it to its file system.
  Found Find(const std::string& relative, const std::string& asGiven) {
    std::string local = relative;
    std::replace(local.begin(), local.end(), '\\', '/');
    std::replace(local.begin(), local.end(), '/', kPathSeparator);
    const bool archives = engine_ == Q3Engine::Id || std::find(localConfigs_.begin(), localConfigs_.end(),
                                                               asGiven) == localConfigs_.end();
    for (const std::string& folder : scripts_.searchFolders) {
      const bool looseFirst = engine_ == Q3Engine::Io;
      if (looseFirst && FileExists(folder + local)) return {folder + local, {}};
      if (archives)
        for (const std::string& name : Archives(folder)) {
          ZipArchive& archive = Archive(folder + name);
          if (const ZipEntry* entry = archive.Find(relative)) return {archive.Path(), entry->name};
        }
      if (!looseFirst && FileExists(folder + local)) return {folder + local, {}};
    }
    return {};
  }

  const std::vector<std::string>& Archives(const std::string& folder) {
    auto listed = archivesIn_.find(folder);
    if (listed == archivesIn_.end())
      listed = archivesIn_.emplace(folder, ArchivesIn(folder, scripts_.multiplayerArchives)).first;
    return listed->second;
  }

  ZipArchive& Archive(const std::string& path) {
    std::unique_ptr<ZipArchive>& archive = archives_[path];
    if (!archive) archive = std::make_unique<ZipArchive>(path);
    return *archive;
  }

  std::size_t Load(const Found& found) {
    for (std::size_t i = 0; i < run_.files.size(); ++i)
      if (run_.files[i] == found.path && run_.entries[i] == found.entry) return i;
    run_.files.push_back(found.path);
    run_.entries.push_back(found.entry);
    FileStamp stamp;
    if (!found.entry.empty()) {
      ZipArchive& archive = Archive(found.path);
      run_.bytes.push_back(archive.Read(*archive.Find(found.entry), MaxArchivedScript));
      stamp = StampOf(found.path).value_or(FileStamp{});
    } else if (!replacedPath_.empty() && found.path == replacedPath_) {
      run_.bytes.emplace_back(replacedBytes_);
      stamp = {};
    } else {
      const FileBytes bytes = ReadTextFile(found.path, &stamp);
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

  void Walk(const Found& found, int depth, std::uint64_t queued) {
    const std::size_t file = Load(found);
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
      std::string asGiven;
      const std::optional<std::string> target = ExecTarget(command, engine_, &asGiven);
      if (!target) continue;
      const Found next = Find(*target, asGiven);
      if (!next) continue;
      bool looping = false;
      for (std::size_t f : chain_) looping |= run_.files[f] == next.path && run_.entries[f] == next.entry;
      if (looping) continue;
      // What of this file still waits in the buffer behind the exec command.
      const std::uint64_t rest = length + 1 - std::min<std::uint64_t>(command.next, length + 1);
      Walk(next, depth + 1, queued + rest);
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
  // The names the Io engines never take from an archive.
  std::array<std::string, 2> localConfigs_;
  std::map<std::string, std::vector<std::string>> archivesIn_;
  std::map<std::string, std::unique_ptr<ZipArchive>> archives_;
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
      if (run.files[command.file] == path && !run.InArchive(command.file) && changed.begin < changed.end &&
          command.begin < changed.end && changed.begin < command.next)
        continue;
      kept.push_back(&command);
    }
    return kept;
  };
  const std::vector<const RunCommand*> first = counted(a, inA);
  const std::vector<const RunCommand*> second = counted(b, inB);
  return std::equal(first.begin(), first.end(), second.begin(), second.end(),
                    [&](const RunCommand* x, const RunCommand* y) {
                      return x->words == y->words && a.files[x->file] == b.files[y->file] &&
                             a.entries[x->file] == b.entries[y->file];
                    });
}

}  // namespace vexlor
