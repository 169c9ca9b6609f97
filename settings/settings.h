// The program's settings file "Vexlor.ini": one section "Editor" with the
// eighteen settings of the editor window, the folders of the engine games
// added since and the home folders of every engine game, and the game folders looked up in the registry when
// the file leaves them empty.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "discovery/games.h"
#include "platform/io.h"

namespace vexlor {

inline constexpr const char* kSettingsFileName = "Vexlor.ini";
inline constexpr const char* kSettingsSection = "Editor";
// Red 0, green 80, blue 0 (red in the low byte).
inline constexpr int kDefaultBackgroundColor = 20480;
// Index of the "Info" page of the main menu; the main menu has pages 0 to 4.
inline constexpr int kInfoPageIndex = 4;
inline constexpr int kPageCount = 5;
// The first game whose folder is not one of the eighteen original settings.
inline constexpr std::size_t kFirstAddedGame = static_cast<std::size_t>(GameFolder::OpenArena);

// Every value the settings file holds. The window fills its controls from
// this record at start and fills the record from its controls at close.
struct SettingsValues {
  std::string firstEncounterPath;           // key "SamTSEPath" (the keys are crossed)
  std::string secondEncounterPath;          // key "SamTFEPath"
  std::string q3aPath;                      // "Q3APath"
  std::string q3taPath;                     // "Q3TAPath"
  std::string rtcwPath;                     // "RtCWPath"
  std::string lastOpenPath;                 // "LastOpenPath", the file browser's folder
  int samGame = 0;                          // "SamGame", pending game index; -1 for none
  int flashBack = 0;                        // "FlashBack", index in the flash list
  int colorBack = kDefaultBackgroundColor;  // "ColorBack"
  std::string addColor = "000000";          // "AddColor"
  std::string addFlash = "0";               // "AddFlash"
  std::string addTrans = "ff";              // "AddTrans"
  int fade1 = kDefaultBackgroundColor;      // "Fade1"
  int fade2 = kDefaultBackgroundColor;      // "Fade2"
  bool activeDblClick = true;               // "ActiveDblClick"
  bool makeBackup = true;                   // "MakeBackup"
  int lastPage = kInfoPageIndex;            // "LastPage", always 0 to 4 when read
  bool enginePreview = false;               // "EnginePreview": the preview draws as the game does
  // The folders of the engine games after the first three, from OpenArena
  // on, each under the settings key of its row (engine_games.h).
  std::array<std::string, kGameFolderCount - kFirstAddedGame> addedGameFolders;
  // The home folder of each engine game, where its engine keeps the
  // player's files, under the home settings key of its row.
  std::array<std::string, kGameFolderCount - kFirstEngineGame> homeFolders;

  bool operator==(const SettingsValues&) const = default;
};

// The settings file as the program read it at start: what the write at
// close compares the file with, so that a change someone else made to it
// meanwhile (another copy of the program, the player's editor) is kept.
struct SettingsFileState {
  std::string text;                // the file's text ("" when there was none)
  std::optional<FileStamp> stamp;  // nothing when there was no file
  std::string through;             // the file a link there led to (LinkDestination)
  SettingsValues values;           // the values the program started with
};

// The folder setting of a game.
std::string& FolderSetting(SettingsValues& values, GameFolder game);
const std::string& FolderSetting(const SettingsValues& values, GameFolder game);
// The home folder setting of an engine game.
std::string& HomeFolderSetting(SettingsValues& values, GameFolder game);
const std::string& HomeFolderSetting(const SettingsValues& values, GameFolder game);

// The registry read: (key path, value name) -> text, as ReadMachineString.
using MachineStringReader = std::function<std::string(const std::string&, const std::string&)>;
// Turns a Windows folder from the registry into a folder of this system, as
// NativePathFromWindows; empty when it names nothing here.
using WindowsPathMapper = std::function<std::string(const std::string&)>;

// Where the settings file lives: appDir + "Vexlor.ini" when that file exists
// or the program folder is writable (a portable copy); otherwise "Vexlor.ini"
// in the folder "Vexlor" of the per-user settings folder (UserConfigDir()).
std::string SettingsFilePath(const std::string& appDir);

// Reads the settings file. A missing file (or an empty path) reads as all
// keys absent. Empty game folders are taken from the registry (GameFolderFromRegistry);
// an empty "LastOpenPath" becomes the First Encounter folder followed by
// "Players" and the separator; a "LastPage" outside 0 to 4 gives the "Info"
// page. Raises IoError when the file is there but cannot be read, or is far
// too large for a settings file: values written back then would replace the
// player's settings with defaults. `state`, when given, receives the file as
// read (its `values` are the values returned; a caller that changes them at
// start sets them again).
SettingsValues ReadSettingsValues(const std::string& iniPath,
                                  const MachineStringReader& readRegistry = nullptr,
                                  const WindowsPathMapper& mapPath = nullptr,
                                  SettingsFileState* state = nullptr);

// Writes all keys into section "Editor", keeping every other line
// of the file as it is. Creates the file, and its folder, when missing.
// Raises IoError when the file cannot be written; the old file then stays
// unchanged.
//
// With `read` (the file as read at start), a key whose value someone else
// changed in the file since is kept as they wrote it, unless `values`
// changes it too; the file is read again right before it is replaced, and
// replaced only while it is still as read then (else merged again). A file
// that has become a link to another file since is refused.
void WriteSettingsValues(const std::string& iniPath, const SettingsValues& values,
                         const SettingsFileState* read = nullptr);

// The folder of a game as its installer recorded it: "Path" or "INSTALLPATH"
// followed by one separator (added without looking at the value's end), or
// for Return to Castle Wolfenstein the folder part of "DisplayIcon". The
// derived Windows folder is passed through `mapPath`. Empty when the registry
// holds nothing. Null readers mean ReadMachineString and NativePathFromWindows.
std::string GameFolderFromRegistry(GameFolder game, const MachineStringReader& readRegistry = nullptr,
                                   const WindowsPathMapper& mapPath = nullptr);

}  // namespace vexlor
