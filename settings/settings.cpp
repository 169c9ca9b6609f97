#include "settings/settings.h"

#include <cstdint>

#include "platform/io.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "settings/ini_file.h"

namespace vexlor {
namespace {

// A settings file is a few hundred bytes; anything far larger is not one.
constexpr std::uint64_t kMaxSettingsFileSize = 4u << 20;

// The text of an existing settings file; raises IoError when it cannot be
// read or is too large for a settings file.
std::string ReadSettingsText(const std::string& path) {
  InputFile file(path);
  if (file.Size() > kMaxSettingsFileSize)
    ThrowIoError("Cannot read " + Quoted(path), "the file is too large for a settings file");
  return ReadWholeFile(file);
}

}  // namespace

std::string SettingsFilePath(const std::string& appDir) {
  const std::string portable = appDir + kSettingsFileName;
  if (FileExists(portable) || IsFolderWritable(appDir)) return portable;
  const std::string userDir = UserConfigDir();
  if (userDir.empty()) return portable;
  return userDir + "Vexlor" + kPathSeparator + kSettingsFileName;
}

std::string GameFolderFromRegistry(GameFolder game, const MachineStringReader& readRegistry,
                                   const WindowsPathMapper& mapPath) {
  const InstallerRecord& record = InstallerRecordOf(game);
  const std::string value =
      readRegistry ? readRegistry(record.key, record.value) : ReadMachineString(record.key, record.value);
  const std::string folder = FolderFromInstallerValue(game, value);
  if (folder.empty()) return {};
  return mapPath ? mapPath(folder) : NativePathFromWindows(folder);
}

SettingsValues ReadSettingsValues(const std::string& iniPath, const MachineStringReader& readRegistry,
                                  const WindowsPathMapper& mapPath) {
  const IniFile ini(FileExists(iniPath) ? ReadSettingsText(iniPath) : std::string());
  const char* s = kSettingsSection;
  SettingsValues v;
  const MachineStringReader machine = readRegistry ? readRegistry : OpenMachineStringReader();
  const auto folder = [&](const char* key, GameFolder game) {
    std::string text = ini.GetString(s, key, "");
    return text.empty() ? GameFolderFromRegistry(game, machine, mapPath) : text;
  };
  v.firstEncounterPath = folder("SamTSEPath", GameFolder::FirstEncounter);
  v.secondEncounterPath = folder("SamTFEPath", GameFolder::SecondEncounter);
  v.q3aPath = folder("Q3APath", GameFolder::Q3A);
  v.q3taPath = folder("Q3TAPath", GameFolder::Q3TA);
  v.rtcwPath = folder("RtCWPath", GameFolder::RtCW);
  v.lastOpenPath = ini.GetString(s, "LastOpenPath", "");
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
  if (v.lastPage < 0 || v.lastPage >= kPageCount) v.lastPage = kInfoPageIndex;
  return v;
}

void WriteSettingsValues(const std::string& iniPath, const SettingsValues& v) {
  std::string text;
  if (FileExists(iniPath)) {
    // The other lines of an existing file are kept, so a file that cannot be
    // read is not replaced.
    text = ReadSettingsText(iniPath);
  } else {
    const std::size_t cut = iniPath.find_last_of(kPathSeparator);
    if (cut != std::string::npos && cut > 0 && !FolderExists(iniPath.substr(0, cut)))
      CreateFolders(iniPath.substr(0, cut));
  }
  IniFile ini(text);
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
  WriteFileAtomically(iniPath, ini.Text());
}

}  // namespace vexlor
