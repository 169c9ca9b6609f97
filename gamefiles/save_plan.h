// What a save writes, and how: the decisions behind the window's Save button.
//
// A SavePlan names the files a save writes (which file, with which name) from
// what is being edited. Running it is all or nothing: every check of every
// file (the writers' own checks, opening each target for writing, the
// question for a file that changed since it was read, opening each backup's
// source and destination) comes before the first byte of any backup or file
// is written; then every backup is made, then every file written. A file
// that fails at its very last step (a full disk at the commit) after another
// one was written gets that other file's old content back.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "gamefiles/edit_merge.h"
#include "gamefiles/unit_files.h"

namespace vexlor {

// What the edit box edits.
enum class TSourceKind {
  None = 0,
  SamPlayer = 1,
  Q3Game = 2,
  PlayerFile = 3,
  ControlsFile = 4,
  ConfigFile = 5
};

// The backup of a file: its name with this appended, in the same folder.
inline constexpr std::string_view kBackupSuffix = "_Backup";
std::string BackupPath(const std::string& path);

// What the window knows when Save is pressed.
struct SaveRequest {
  TSourceKind source = TSourceKind::None;
  bool nameModified = false;
  bool talkModified = false;
  bool nameTyped = false;  // the name box holds typed text (its modified state)
  // SamPlayer: the selected player; Q3Game: the selected engine game; -1 none.
  int chosen = -1;
  std::string profilePath;     // SamPlayer: the chosen player's profile
  std::string controlsPath;    // SamPlayer: the chosen player's controls file
  std::string configPath;      // Q3Game: the chosen game's configuration file
  std::string browserClicked;  // the file clicked last on the Files page
  std::string name;            // the name a profile or configuration write writes
  // The edited parts as they were read: the name, and the talk actions.
  std::string nameRead;
  std::vector<TalkBlock> talksRead;
};

enum class SaveFileKind { Profile, Controls, Config };

// One file of a save.
struct SaveStep {
  SaveFileKind kind;
  std::string path;
  std::string name;  // Profile and Config: the name written
};

// What to do with a file that changed since it was read.
enum class ChangedFileAnswer {
  Reapply,    // apply the edit to the file as it is now: its other parts as they are now
  Overwrite,  // write the file as the editor holds it (the other program's change is lost)
  Cancel      // write nothing
};

// The window's part while a plan runs.
struct SaveQuestions {
  // Asked, before anything is written, for each file that is no longer the
  // one read; when set, it takes the place of overwriteChanged.
  std::function<ChangedFileAnswer(const std::string& path)> changedFile;
  // Reapplying, when the file changed the edited part too (the name, or the
  // talk actions; also an action's key that the file now binds elsewhere):
  // true keeps the player's, false the file's.
  std::function<bool(const std::string& path)> keepMineInConflict;
  // Asked, before anything is written, for each file that is no longer the
  // one read (the game or another copy of the program wrote it); false stops
  // the save and nothing is written.
  std::function<bool(const std::string& path)> overwriteChanged;
  // Each file is copied to its backup before it is written.
  bool makeBackups = false;
};

class SavePlan {
 public:
  // The files a save of `request` writes, in order: a profile or
  // configuration file for a changed name, then a controls file for changed
  // talk actions. A pending change with no file to go to raises an IoError
  // that says what was not saved and why. A file chosen on the Files page is
  // written only while it is the file its kept parts were read from (`files`).
  static SavePlan For(const SaveRequest& request, const UnitFiles& files);

  const std::vector<SaveStep>& Steps() const { return steps_; }
  bool WritesName() const;  // a profile or configuration file is written
  bool WritesTalk() const;  // a controls file is written

  // Runs the plan (see above). Returns false when a question stopped it;
  // nothing is written then. A refusal raises an IoError naming the file and
  // the reason, and nothing is written either.
  bool Run(UnitFiles& files, const SaveQuestions& questions) const;

 private:
  // Reads the changed file of `step` again (its kept parts as they are now)
  // and prepares the write of the edit merged into it.
  PreparedWrite Reapply(UnitFiles& files, const SaveStep& step, const SaveQuestions& questions) const;

  std::vector<SaveStep> steps_;
  std::string nameRead_;
  std::vector<TalkBlock> talksRead_;
};

// The talk actions of a TalkList, and a TalkList set to talk actions.
std::vector<TalkBlock> TalkBlocksOf(const UnitKeys& keys);
void SetTalkBlocks(UnitKeys& keys, const std::vector<TalkBlock>& talks);

}  // namespace vexlor
