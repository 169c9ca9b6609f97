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

SavePlan SavePlan::For(const SaveRequest& request, const UnitFiles& files) {
  SavePlan plan;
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

bool SavePlan::Run(UnitFiles& files, const SaveQuestions& questions) const {
  // Every writer's checks, and every target open for writing.
  std::vector<PreparedWrite> writes;
  writes.reserve(steps_.size());
  for (const SaveStep& step : steps_) writes.push_back(Prepare(files, step));

  // Which files changed since they were read (a file now behind a link to
  // another one is refused here), then the questions about them.
  std::vector<bool> changed;
  for (PreparedWrite& write : writes) changed.push_back(write.Changed());
  for (std::size_t i = 0; i < writes.size(); ++i) {
    if (!changed[i]) continue;
    if (!questions.overwriteChanged)
      ThrowIoError("Cannot write " + Quoted(writes[i].Path()), "it has changed since it was read");
    if (!questions.overwriteChanged(writes[i].Path())) return false;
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
        if (!questions.overwriteChanged)
          ThrowIoError("Cannot write " + Quoted(writes[i].Path()), "it has changed since it was read");
        if (!questions.overwriteChanged(writes[i].Path())) {
          std::string unused;
          putBackBefore(i, unused);
          if (!unused.empty())
            throw IoError("Nothing more was saved: " + Quoted(writes[i].Path()) +
                          " has changed since it was read" + unused);
          return false;
        }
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
