// What a save writes, and how: the decisions behind the window's Save button.
//
// A SavePlan names the files a save writes (which file, with which name) from
// what is being edited: the files of a Serious Sam player, or one name for
// one or several configuration files of the engine games (a game's base
// folder, its mods and profiles, each with its own kept parts). Running it is all or nothing: every check of
// every file (the writers' own checks, opening each target for writing, the question for a file that changed
// since it was read, opening each backup's source and destination) comes before the first byte of any backup
// or file is written; then every backup is made, then every file written. A file that fails at its very last
// step (a full disk at the commit) after another one was written gets that other file's old content back.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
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

// The configuration files one name is saved to at once (a game's base
// folder, its mods, its profiles): each game start read into kept parts of
// its own, as the file it takes the name from was when it was read.
class ConfigTargets {
 public:
  ConfigTargets();
  ~ConfigTargets();
  ConfigTargets(const ConfigTargets&) = delete;
  ConfigTargets& operator=(const ConfigTargets&) = delete;

  // Reads each start as UnitFiles::ReadGameConfig does; a file that cannot
  // be read raises its IoError, and no start is kept then.
  void Read(const std::vector<GameScripts>& starts);
  void Clear();
  std::size_t Count() const { return files_.size(); }
  UnitFiles& Files(std::size_t i) { return *files_[i]; }
  const UnitFiles& Files(std::size_t i) const { return *files_[i]; }
  // The name start i gives, as read.
  const std::string& NameRead(std::size_t i) const { return names_[i]; }

 private:
  std::unique_ptr<UnitKeys> keys_;  // the configuration reader keeps no keys
  std::vector<std::unique_ptr<UnitFiles>> files_;
  std::vector<std::string> names_;
};

// The question before one name is saved to several files: the files written
// (`paths`), the backups made of them when `backups`, and the files left out
// because the game has not written them yet (`notYet`).
std::string SaveToFilesQuestion(const std::vector<std::string>& paths, bool backups,
                                const std::vector<std::string>& notYet);

// What the window knows when Save is pressed.
struct SaveRequest {
  TSourceKind source = TSourceKind::None;
  bool nameModified = false;
  bool talkModified = false;
  bool nameTyped = false;  // the name box holds typed text (its modified state)
  // SamPlayer: the selected player; Q3Game: the selected engine game; -1 none.
  int chosen = -1;
  std::string profilePath;   // SamPlayer: the chosen player's profile
  std::string controlsPath;  // SamPlayer: the chosen player's controls file
  std::string configPath;    // Q3Game: the chosen game's configuration file
  // Q3Game: the files of the chosen entries when the name goes to several
  // at once (in place of configPath); null for one.
  ConfigTargets* targets = nullptr;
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
  // The name the file held when it was read, which a change made since is
  // merged against.
  std::string nameRead;
  // Config of several targets: the kept parts the write comes from (null:
  // the files Run is given), and the other starts that take the name from
  // this same file, whose checks the write must pass too.
  UnitFiles* kept = nullptr;
  std::vector<UnitFiles*> sameFile;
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
  // Asked once every file's checks have passed and every target is open,
  // before any other question, with the files that will be written; false
  // stops the save and nothing is written. Unset: not asked.
  std::function<bool(const std::vector<std::string>& paths)> confirmFiles;
  // Each file is copied to its backup before it is written.
  bool makeBackups = false;
};

class SavePlan {
 public:
  // The files a save of `request` writes, in order: a profile or
  // configuration file for a changed name (for several targets, the file
  // each takes the name from, once each), then a controls file for changed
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
  std::vector<TalkBlock> talksRead_;
};

// The talk actions of a TalkList, and a TalkList set to talk actions.
std::vector<TalkBlock> TalkBlocksOf(const UnitKeys& keys);
void SetTalkBlocks(UnitKeys& keys, const std::vector<TalkBlock>& talks);

}  // namespace vexlor
