#include "gamefiles/save_plan.h"

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gamefiles/unit_files.h"
#include "gamefiles/unit_keys.h"
#include "platform/io.h"
#include "platform/letter_case.h"

namespace vexlor {

std::string BackupPath(const std::string& path) { return path + std::string(kBackupSuffix); }

std::vector<TalkBlock> TalkBlocksOf(const UnitKeys& keys) {
  std::vector<TalkBlock> talks;
  const TalkList& list = keys.Talks();
  for (std::size_t i = 0; i < list.Count(); ++i) {
    const QELTTalk& talk = list.Talk(std::ptrdiff_t(i));
    talks.push_back({list.Name(std::ptrdiff_t(i)), talk.Key, talk.Text});
  }
  return talks;
}

void SetTalkBlocks(UnitKeys& keys, const std::vector<TalkBlock>& talks) {
  while (keys.Talks().Count() > 0) keys.DeleteTalk(0);
  for (const TalkBlock& talk : talks) keys.AddTalk(talk.name, talk.key, talk.text);
}

ConfigTargets::ConfigTargets() : keys_(std::make_unique<UnitKeys>()) {}
ConfigTargets::~ConfigTargets() = default;

void ConfigTargets::Read(const std::vector<GameScripts>& starts) {
  Clear();
  std::vector<std::unique_ptr<UnitFiles>> files;
  std::vector<std::string> names;
  for (const GameScripts& start : starts) {
    files.push_back(std::make_unique<UnitFiles>(*keys_));
    files.back()->ReadGameConfig(start, names.emplace_back());
  }
  files_ = std::move(files);
  names_ = std::move(names);
}

void ConfigTargets::Clear() {
  files_.clear();
  names_.clear();
}

std::string SaveToFilesQuestion(const std::vector<std::string>& paths, bool backups,
                                const std::vector<std::string>& notYet) {
  auto list = [](const std::vector<std::string>& files, const std::string& suffix) {
    std::string out;
    for (const std::string& file : files) {
      out += '\n';
      out += Quoted(file + suffix);
    }
    return out;
  };
  std::string text =
      "Save the name to " +
      (paths.size() == 1 ? std::string("this file?") : std::to_string(paths.size()) + " files?") + "\n" +
      list(paths, {});
  if (backups) text += "\n\nEach is copied to its backup first:\n" + list(paths, std::string(kBackupSuffix));
  if (!notYet.empty())
    text +=
        "\n\nNot written, as the game has not made them yet (until it does, it reads the base folder's "
        "file in their place):\n" +
        list(notYet, {});
  return text;
}

namespace {

// Whether two paths name one file as the system spells file names.
bool SamePath(const std::string& a, const std::string& b) {
#ifdef _WIN32
  return EqualIgnoringCase(a, b);
#else
  return a == b;
#endif
}

}  // namespace

SavePlan SavePlan::For(const SaveRequest& request, const UnitFiles& files) {
  SavePlan plan;
  plan.talksRead_ = request.talksRead;
  auto add = [&plan, &request](SaveFileKind kind, const std::string& path, const std::string& name = {}) {
    plan.steps_.push_back({kind, path, name, request.nameRead, nullptr, {}});
  };
  // One name for several configuration files: each file a start takes the
  // name from is written once, from the kept parts of the first start that
  // takes it from there, and must pass the checks of the others too.
  auto addTargets = [&plan, &request](ConfigTargets& targets) {
    for (std::size_t i = 0; i < targets.Count(); ++i) {
      UnitFiles& kept = targets.Files(i);
      const std::string& path = kept.linesSource.path;
      bool same = false;
      for (SaveStep& step : plan.steps_)
        if (SamePath(step.path, path)) {
          step.sameFile.push_back(&kept);
          same = true;
          break;
        }
      if (!same)
        plan.steps_.push_back({SaveFileKind::Config, path, request.name, targets.NameRead(i), &kept, {}});
    }
  };
  // A file chosen on the Files page is written into the file its kept parts
  // were read from, while that is the file clicked last: also when a change
  // of drive, folder or filter has left no file selected since, as the name
  // box and the talk lists still hold what was loaded from it. Once another
  // file has been clicked they do not: nothing is written, and a pending
  // change is not dropped without a word.
  auto browserTarget = [&request](const KeptSource& loaded, bool pending, const char* what) {
    if (request.browserClicked == loaded.path) return loaded.path;
    if (pending)
      throw IoError(std::string(what) + " not saved: " + Quoted(request.browserClicked) +
                    " has been selected on the Files page since " + Quoted(loaded.path) + " was loaded.");
    return std::string();
  };
  // With no player, game or file chosen there is nothing to write into: a
  // pending change, or a name typed into the box, is not dropped without a
  // word there either.
  auto requireChoice = [&request](int index, const std::string& why) {
    const bool name = request.nameModified || request.nameTyped;
    if (index >= 0 || (!name && !request.talkModified)) return;
    throw IoError(std::string(name ? "The name was" : "The talk actions were") + " not saved: " + why + ".");
  };
  switch (request.source) {
    case TSourceKind::None: requireChoice(-1, "no player, game or file has been chosen to save it to"); break;
    case TSourceKind::SamPlayer:
      requireChoice(request.chosen, "no player is selected on the \"Serious Sam\" page");
      if (request.chosen < 0) break;
      if (request.nameModified) add(SaveFileKind::Profile, request.profilePath, request.name);
      if (request.talkModified) add(SaveFileKind::Controls, request.controlsPath);
      break;
    case TSourceKind::Q3Game:
      requireChoice(request.chosen, "no game is selected on the \"Q3 Engine\" page");
      if (request.chosen < 0 || !request.nameModified) break;
      if (request.targets)
        addTargets(*request.targets);
      else
        add(SaveFileKind::Config, request.configPath, request.name);
      break;
    case TSourceKind::PlayerFile: {
      const std::string path = browserTarget(files.profileSource, request.nameModified, "The name was");
      if (!path.empty() && request.nameModified) add(SaveFileKind::Profile, path, request.name);
      break;
    }
    case TSourceKind::ControlsFile: {
      const std::string path =
          browserTarget(files.linesSource, request.talkModified, "The talk actions were");
      if (!path.empty() && request.talkModified) add(SaveFileKind::Controls, path);
      break;
    }
    case TSourceKind::ConfigFile: {
      const std::string path = browserTarget(files.linesSource, request.nameModified, "The name was");
      if (!path.empty() && request.nameModified) add(SaveFileKind::Config, path, request.name);
      break;
    }
  }
  return plan;
}

bool SavePlan::WritesName() const {
  for (const SaveStep& step : steps_)
    if (step.kind != SaveFileKind::Controls) return true;
  return false;
}

bool SavePlan::WritesTalk() const {
  for (const SaveStep& step : steps_)
    if (step.kind == SaveFileKind::Controls) return true;
  return false;
}

namespace {

// The kept parts a step's write comes from.
UnitFiles& KeptOf(UnitFiles& files, const SaveStep& step) { return step.kept ? *step.kept : files; }

PreparedWrite Prepare(UnitFiles& files, const SaveStep& step) {
  switch (step.kind) {
    case SaveFileKind::Profile: return files.PreparePlayerFileWrite(step.path, step.name);
    case SaveFileKind::Controls: return files.PrepareControlsFileWrite(step.path);
    case SaveFileKind::Config: break;
  }
  for (const UnitFiles* other : step.sameFile) other->CheckConfigFileWrite(step.path, step.name);
  return KeptOf(files, step).PrepareConfigFileWrite(step.path, step.name);
}

}  // namespace

PreparedWrite SavePlan::Reapply(UnitFiles& planFiles, const SaveStep& step,
                                const SaveQuestions& questions) const {
  UnitFiles& files = KeptOf(planFiles, step);
  const auto keepMine = [&questions, &step] {
    return !questions.keepMineInConflict || questions.keepMineInConflict(step.path);
  };
  const std::string cannot = "Cannot apply the change to " + Quoted(step.path);
  if (step.kind == SaveFileKind::Controls) {
    UnitKeys& keys = files.Keys();
    const std::vector<TalkBlock> mine = TalkBlocksOf(keys);
    if (!files.ReadControlsFile(step.path)) ThrowIoError(cannot, "it cannot be read as a controls file");
    const std::vector<TalkBlock> theirs = TalkBlocksOf(keys);
    std::vector<std::string> free = keys.Keys();
    free.push_back("None");
    const PartMerge<std::vector<TalkBlock>> merged = MergeTalkBlocks(talksRead_, mine, theirs, free);
    SetTalkBlocks(keys, merged.conflict && !keepMine() ? theirs : merged.value);
    return files.PrepareControlsFileWrite(step.path);
  }
  std::string theirs;
  const bool read = step.kind == SaveFileKind::Profile ? files.ReadPlayerFile(step.path, theirs)
                                                       : files.ReadConfigFile(step.path, theirs);
  if (!read)
    ThrowIoError(cannot, step.kind == SaveFileKind::Profile ? files.profileRefusal : "it cannot be read");
  const PartMerge<std::string> merged = MergeEditedPart(step.nameRead, step.name, theirs);
  const std::string name = merged.conflict && !keepMine() ? theirs : merged.value;
  if (step.kind == SaveFileKind::Profile) return files.PreparePlayerFileWrite(step.path, name);
  // The other starts that take the name from this file, as it is now.
  for (UnitFiles* other : step.sameFile) {
    std::string unused;
    other->ReadGameConfig(other->configScripts, unused);
    other->CheckConfigFileWrite(step.path, name);
  }
  return files.PrepareConfigFileWrite(step.path, name);
}

bool SavePlan::Run(UnitFiles& files, const SaveQuestions& questions) const {
  // Every writer's checks, and every target open for writing.
  std::vector<PreparedWrite> writes;
  writes.reserve(steps_.size());
  for (const SaveStep& step : steps_) writes.push_back(Prepare(files, step));
  if (questions.confirmFiles) {
    std::vector<std::string> paths;
    for (const SaveStep& step : steps_) paths.push_back(step.path);
    if (!questions.confirmFiles(paths)) return false;
  }

  // Which files changed since they were read (a file now behind a link to
  // another one is refused here), then the questions about them.
  std::vector<bool> changed;
  for (PreparedWrite& write : writes) changed.push_back(write.Changed());
  // The question about a changed file, the window's or none.
  const auto askChanged = [&questions](const std::string& path) {
    if (questions.changedFile) return questions.changedFile(path);
    if (!questions.overwriteChanged)
      ThrowIoError("Cannot write " + Quoted(path), "it has changed since it was read");
    return questions.overwriteChanged(path) ? ChangedFileAnswer::Overwrite : ChangedFileAnswer::Cancel;
  };
  for (std::size_t i = 0; i < writes.size(); ++i) {
    if (!changed[i]) continue;
    const ChangedFileAnswer answer = askChanged(writes[i].Path());
    if (answer == ChangedFileAnswer::Cancel) return false;
    if (answer == ChangedFileAnswer::Reapply) {
      writes[i] = Reapply(files, steps_[i], questions);
      changed[i] = writes[i].Changed();  // changed again while it was read: overwritten as asked
    }
  }

  // Every backup's source and destination open.
  std::vector<PreparedCopy> backups;
  if (questions.makeBackups)
    for (const PreparedWrite& write : writes) backups.emplace_back(write.Path(), BackupPath(write.Path()));
  // What each file holds now, to put back should a later file fail at its
  // last step; a file that is not there has nothing to put back.
  std::vector<std::optional<std::string>> before(writes.size());
  if (writes.size() > 1)
    for (std::size_t i = 0; i < writes.size(); ++i)
      if (FileExists(writes[i].Path())) before[i] = ReadWholeFile(writes[i].Path());

  // Puts back the files written before file `i`; what could not be put back
  // is added to `message`.
  auto putBackBefore = [&](std::size_t i, std::string& message) {
    for (std::size_t j = 0; j < i; ++j) {
      if (!before[j]) continue;
      try {
        writes[j].PutBack(*before[j], !changed[j]);
      } catch (const IoError& putBack) {
        message += "; " + Quoted(writes[j].Path()) + " was written and could not be put back (" +
                   putBack.what() + ")";
      }
    }
  };
  for (PreparedCopy& backup : backups) backup.Commit();
  for (std::size_t i = 0; i < writes.size(); ++i) {
    try {
      // Each file is replaced only while it is as its question (or look)
      // found it: one that changed since is asked about again, and gets a
      // backup of what it holds now.
      while (!writes[i].Commit()) {
        if (!writes[i].Changed()) continue;
        changed[i] = true;
        const ChangedFileAnswer answer = askChanged(writes[i].Path());
        if (answer == ChangedFileAnswer::Cancel) {
          std::string unused;
          putBackBefore(i, unused);
          if (!unused.empty())
            throw IoError("Nothing more was saved: " + Quoted(writes[i].Path()) +
                          " has changed since it was read" + unused);
          return false;
        }
        if (answer == ChangedFileAnswer::Reapply) writes[i] = Reapply(files, steps_[i], questions);
        if (questions.makeBackups) PreparedCopy(writes[i].Path(), BackupPath(writes[i].Path())).Commit();
      }
    } catch (const IoError& error) {
      std::string message = error.what();
      putBackBefore(i, message);
      throw IoError(message);
    }
  }
  return true;
}

}  // namespace vexlor
