#include "gamefiles/save_plan.h"

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gamefiles/unit_files.h"
#include "platform/io.h"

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

SavePlan SavePlan::For(const SaveRequest& request, const UnitFiles& files) {
  SavePlan plan;
  plan.nameRead_ = request.nameRead;
  plan.talksRead_ = request.talksRead;
  auto add = [&plan](SaveFileKind kind, const std::string& path, const std::string& name = {}) {
    plan.steps_.push_back({kind, path, name});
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
      if (request.chosen >= 0 && request.nameModified)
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

PreparedWrite Prepare(UnitFiles& files, const SaveStep& step) {
  switch (step.kind) {
    case SaveFileKind::Profile: return files.PreparePlayerFileWrite(step.path, step.name);
    case SaveFileKind::Controls: return files.PrepareControlsFileWrite(step.path);
    case SaveFileKind::Config: break;
  }
  return files.PrepareConfigFileWrite(step.path, step.name);
}

}  // namespace

PreparedWrite SavePlan::Reapply(UnitFiles& files, const SaveStep& step,
                                const SaveQuestions& questions) const {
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
  const PartMerge<std::string> merged = MergeEditedPart(nameRead_, step.name, theirs);
  const std::string name = merged.conflict && !keepMine() ? theirs : merged.value;
  return step.kind == SaveFileKind::Profile ? files.PreparePlayerFileWrite(step.path, name)
                                            : files.PrepareConfigFileWrite(step.path, name);
}

bool SavePlan::Run(UnitFiles& files, const SaveQuestions& questions) const {
  // Every writer's checks, and every target open for writing.
  std::vector<PreparedWrite> writes;
  writes.reserve(steps_.size());
  for (const SaveStep& step : steps_) writes.push_back(Prepare(files, step));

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
