/*
 * Loads the editor's settings from an INI file and writes them back without losing what others
 * changed there meanwhile. ReadSettingsValues fills gaps from the registry and from defaults and,
 * on request, records a SettingsFileState: the raw text, the stamp, the link destination and the
 * resulting values. WriteSettingsValues takes that record as the common base of a three-way merge
 * between the program's values and the file as it is now. Without the record it writes its values
 * over whatever the file holds. KeysOf and AllKeys must name the same keys.
 */
#include "settings/settings.h"

#include <cstdint>
#include <iterator>
#include <vector>

#include "discovery/engine_games.h"
#include "platform/io.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "settings/ini_file.h"

namespace vexlor {
namespace {

// A settings file is a few hundred bytes; anything far larger is not one.
constexpr std::uint64_t kMaxSettingsFileSize = 4u << 20;

// The text of an existing settings file and its stamp; raises IoError when
// it cannot be read or is too large for a settings file.
std::string ReadSettingsText(const std::string& path, std::optional<FileStamp>* stamp = nullptr) {
  InputFile file(path);
  // Taken before the text is read, so that a change made during the reading does not get its newer
  // stamp attached to older text.
  const FileStamp opened = file.Stamp();
  if (opened.size > kMaxSettingsFileSize)
    ThrowIoError("Cannot read " + Quoted(path), "the file is too large for a settings file");
  std::string text = ReadWholeFile(file);
  if (stamp) *stamp = opened;
  return text;
}

// The keys of section "Editor", in the order they are written.
constexpr const char* kKeys[] = {"SamTSEPath",     "SamTFEPath", "Q3APath",      "Q3TAPath",  "RtCWPath",
                                 "LastOpenPath",   "SamGame",    "FlashBack",    "ColorBack", "AddColor",
                                 "AddFlash",       "AddTrans",   "Fade1",        "Fade2",     "LastPage",
                                 "ActiveDblClick", "MakeBackup", "EnginePreview"};

// Every key of `v`, as the file holds them.
IniFile KeysOf(const SettingsValues& v) {
  // Going through an IniFile brings values to the form they have when read back, for instance with
  // line breaks as blanks, so WriteSettingsValues compares like with like.
  IniFile ini;
  const char* s = kSettingsSection;
  ini.Set(s, "SamTSEPath", v.firstEncounterPath);
  ini.Set(s, "SamTFEPath", v.secondEncounterPath);
  ini.Set(s, "Q3APath", v.q3aPath);
  ini.Set(s, "Q3TAPath", v.q3taPath);
  ini.Set(s, "RtCWPath", v.rtcwPath);
  ini.Set(s, "LastOpenPath", v.lastOpenPath);
  ini.SetInt(s, "SamGame", v.samGame);
  ini.SetInt(s, "FlashBack", v.flashBack);
  ini.SetInt(s, "ColorBack", v.colorBack);
  ini.Set(s, "AddColor", v.addColor);
  ini.Set(s, "AddFlash", v.addFlash);
  ini.Set(s, "AddTrans", v.addTrans);
  ini.SetInt(s, "Fade1", v.fade1);
  ini.SetInt(s, "Fade2", v.fade2);
  ini.SetInt(s, "LastPage", v.lastPage);
  ini.SetBool(s, "ActiveDblClick", v.activeDblClick);
  ini.SetBool(s, "MakeBackup", v.makeBackup);
  ini.SetBool(s, "EnginePreview", v.enginePreview);
  // EngineGameOf is dereferenced unchecked here and in AllKeys, so each folder from
  // kFirstAddedGame on needs an entry among the engine games.
  for (std::size_t i = kFirstAddedGame; i < kGameFolderCount; ++i) {
    const GameFolder game = static_cast<GameFolder>(i);
    ini.Set(s, EngineGameOf(game)->settingsKey, FolderSetting(v, game));
  }
  for (const EngineGame& game : EngineGames())
    ini.Set(s, game.homeSettingsKey, HomeFolderSetting(v, game.folder));
  return ini;
}

// The keys the program writes, in their order: the original eighteen, then
// the folders of the engine games added since, then the home folders.
std::vector<const char*> AllKeys() {
  // WriteSettingsValues dereferences the value of each key listed here, so a key added to this
  // list must also be set in KeysOf.
  std::vector<const char*> keys(std::begin(kKeys), std::end(kKeys));
  for (std::size_t i = kFirstAddedGame; i < kGameFolderCount; ++i)
    keys.push_back(EngineGameOf(static_cast<GameFolder>(i))->settingsKey);
  for (const EngineGame& game : EngineGames()) keys.push_back(game.homeSettingsKey);
  return keys;
}

}  // namespace

std::string SettingsFilePath(const std::string& appDir) {
  const std::string portable = appDir + kSettingsFileName;
  // A file already beside the program wins even when that folder cannot be written. The name is
  // appended directly, so appDir must end with a separator.
  if (FileExists(portable) || IsFolderWritable(appDir)) return portable;
  const std::string userDir = UserConfigDir();
  // With no user folder to turn to, the path beside the program is returned although writing there
  // may fail.
  if (userDir.empty()) return portable;
  return userDir + "Vexlor" + kPathSeparator + kSettingsFileName;
}

std::string GameFolderFromRegistry(GameFolder game, const MachineStringReader& readRegistry,
                                   const WindowsPathMapper& mapPath) {
  const InstallerRecord record = InstallerRecordOf(game);
  // A game without an installer record has no key to look up, and the result is empty.
  if (!record.key) return {};
  // Either function may be empty; the platform's own registry reading and path conversion then
  // take its place.
  const std::string value =
      readRegistry ? readRegistry(record.key, record.value) : ReadMachineString(record.key, record.value);
  const std::string folder = FolderFromInstallerValue(game, value);
  if (folder.empty()) return {};
  return mapPath ? mapPath(folder) : NativePathFromWindows(folder);
}

std::string& FolderSetting(SettingsValues& v, GameFolder game) {
  switch (game) {
    case GameFolder::FirstEncounter: return v.firstEncounterPath;
    case GameFolder::SecondEncounter: return v.secondEncounterPath;
    case GameFolder::Q3A: return v.q3aPath;
    case GameFolder::Q3TA: return v.q3taPath;
    case GameFolder::RtCW: return v.rtcwPath;
    // The added games are found by their distance from kFirstAddedGame. A value below it that has
    // no case above would wrap to a huge index.
    default: return v.addedGameFolders[static_cast<std::size_t>(game) - kFirstAddedGame];
  }
}

const std::string& FolderSetting(const SettingsValues& v, GameFolder game) {
  // The cast only lets both overloads share one switch: the other one writes nothing, and the
  // reference is const again on return.
  return FolderSetting(const_cast<SettingsValues&>(v), game);
}

std::string& HomeFolderSetting(SettingsValues& v, GameFolder game) {
  // Valid from kFirstEngineGame on; an earlier folder would wrap to an index far outside
  // homeFolders.
  return v.homeFolders[static_cast<std::size_t>(game) - kFirstEngineGame];
}

const std::string& HomeFolderSetting(const SettingsValues& v, GameFolder game) {
  return v.homeFolders[static_cast<std::size_t>(game) - kFirstEngineGame];
}

SettingsValues ReadSettingsValues(const std::string& iniPath, const MachineStringReader& readRegistry,
                                  const WindowsPathMapper& mapPath, SettingsFileState* state) {
  // Stays empty when there is no file, and is recorded that way, so that a file appearing later
  // counts as a change.
  std::optional<FileStamp> stamp;
  const std::string text = FileExists(iniPath) ? ReadSettingsText(iniPath, &stamp) : std::string();
  const IniFile ini(text);
  const char* s = kSettingsSection;
  SettingsValues v;
  const MachineStringReader machine = readRegistry ? readRegistry : OpenMachineStringReader();
  // An empty value counts like an absent one, so a folder cleared in the file is looked up in the
  // registry again.
  const auto folder = [&](const char* key, GameFolder game) {
    std::string text = ini.GetString(s, key, "");
    return text.empty() ? GameFolderFromRegistry(game, machine, mapPath) : text;
  };
  v.firstEncounterPath = folder("SamTSEPath", GameFolder::FirstEncounter);
  v.secondEncounterPath = folder("SamTFEPath", GameFolder::SecondEncounter);
  v.q3aPath = folder("Q3APath", GameFolder::Q3A);
  v.q3taPath = folder("Q3TAPath", GameFolder::Q3TA);
  v.rtcwPath = folder("RtCWPath", GameFolder::RtCW);
  for (std::size_t i = kFirstAddedGame; i < kGameFolderCount; ++i) {
    const GameFolder game = static_cast<GameFolder>(i);
    FolderSetting(v, game) = folder(EngineGameOf(game)->settingsKey, game);
  }
  for (const EngineGame& game : EngineGames())
    HomeFolderSetting(v, game.folder) = ini.GetString(s, game.homeSettingsKey, "");  // older files lack them
  v.lastOpenPath = ini.GetString(s, "LastOpenPath", "");
  // Built from firstEncounterPath, so it has to come after the folders. The path is joined as it
  // is and must bring its own separator.
  if (v.lastOpenPath.empty()) v.lastOpenPath = v.firstEncounterPath + "Players" + kPathSeparator;
  v.samGame = ini.GetInt(s, "SamGame", 0);
  v.flashBack = ini.GetInt(s, "FlashBack", 0);
  v.colorBack = ini.GetInt(s, "ColorBack", kDefaultBackgroundColor);
  v.addColor = ini.GetString(s, "AddColor", "000000");
  v.addFlash = ini.GetString(s, "AddFlash", "0");
  v.addTrans = ini.GetString(s, "AddTrans", "ff");
  v.fade1 = ini.GetInt(s, "Fade1", kDefaultBackgroundColor);
  v.fade2 = ini.GetInt(s, "Fade2", kDefaultBackgroundColor);
  v.activeDblClick = ini.GetBool(s, "ActiveDblClick", true);
  v.makeBackup = ini.GetBool(s, "MakeBackup", true);
  v.lastPage = ini.GetInt(s, "LastPage", kInfoPageIndex);
  v.enginePreview = ini.GetBool(s, "EnginePreview", false);  // older files lack it
  // A page number from the file can be anything; outside 0 to kPageCount - 1 the info page is
  // taken.
  if (v.lastPage < 0 || v.lastPage >= kPageCount) v.lastPage = kInfoPageIndex;
  // Recorded last, with registry folders, defaults and the corrected page in place. Recorded
  // earlier, those would look like changes made by the program when it writes.
  if (state) *state = {text, stamp, LinkDestination(iniPath), v};
  return v;
}

void WriteSettingsValues(const std::string& iniPath, const SettingsValues& v, const SettingsFileState* read) {
  const char* s = kSettingsSection;
  const IniFile mine = KeysOf(v);
  // The values and text from the time of reading stay the base in every attempt, so a retry merges
  // against the same starting point. Without a record both are empty and go unused.
  const IniFile started = read ? KeysOf(read->values) : IniFile();
  const IniFile was(read ? read->text : std::string());
  // Another writer may replace the file between the read below and the
  // replacement: then it is read and merged again.
  for (int attempt = 0;; ++attempt) {
    std::string text;
    // Fresh in each attempt, since it must describe the text merged in that attempt. It stays
    // empty when the file does not exist.
    std::optional<FileStamp> stamp;
    if (FileExists(iniPath)) {
      // The other lines of an existing file are kept, so a file that cannot
      // be read is not replaced.
      text = ReadSettingsText(iniPath, &stamp);
    } else {
      // A bare file name has no folder to create, and a separator at position 0 means the root,
      // which is there already.
      const std::size_t cut = iniPath.find_last_of(kPathSeparator);
      if (cut != std::string::npos && cut > 0 && !FolderExists(iniPath.substr(0, cut)))
        CreateFolders(iniPath.substr(0, cut));
    }
    // Checked in each attempt. A plain file turned into a link and a link pointed elsewhere both
    // differ from the recorded destination, and writing on would change a file that was never
    // read.
    if (read && IsLink(iniPath) && LinkDestination(iniPath) != read->through)
      ThrowIoError("Cannot write " + Quoted(iniPath),
                   "it has been replaced by a link to another file since it was read");
    IniFile ini(text);
    for (const char* key : AllKeys()) {
      // With "0" at reading and "1" in the file now, an unchanged "0" here leaves the "1" alone,
      // while "2" here replaces it. If both sides changed the key, the program's value wins.
      const std::optional<std::string> value = mine.Get(s, key);
      // Changed in the file by someone else, and not by this program: theirs.
      if (read && read->stamp != stamp && value == started.Get(s, key) && ini.Get(s, key) != was.Get(s, key))
        continue;
      // Keys the file lacked are added as well, so a first write puts in the defaults and the
      // folders found in the registry.
      ini.Set(s, key, *value);
    }
    AtomicFileWriter out(iniPath);
    out.Write(ini.Text());
    // The stamp ties the replacement to the text just merged. On failure the loop starts over with
    // the file's new content.
    if (out.CommitIf(stamp)) return;
    // Attempts count from 0, so this raises after 101 failed commits instead of looping for ever.
    if (attempt == 100)
      ThrowIoError("Cannot write " + Quoted(iniPath),
                   "another program keeps changing it while it is written");
  }
}

}  // namespace vexlor
