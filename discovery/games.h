// The games whose folders the program keeps, and where their Windows
// installers record those folders in the registry.
#pragma once

#include <cstddef>
#include <string>

namespace vexlor {

// The two Serious Sam games, then the Quake III engine games in the order
// of their table (engine_games.h).
enum class GameFolder {
  FirstEncounter,
  SecondEncounter,
  Q3A,
  Q3TA,
  RtCW,
  OpenArena,
  EnemyTerritory,
  EtLegacy,
  UrbanTerror,
  JediOutcast,
  JediAcademy
};
inline constexpr std::size_t kGameFolderCount = 11;
inline constexpr std::size_t kFirstEngineGame = 2;

// A registry value (under HKEY_LOCAL_MACHINE) that an installer writes; a
// null key for a game without one.
struct InstallerRecord {
  const char* key;
  const char* value;
  bool folderPart;  // the value is a program's path: take its folder part
};
InstallerRecord InstallerRecordOf(GameFolder game);

// The Windows folder that an installer's value names: "Path" or
// "INSTALLPATH" followed by one backslash (added without looking at the
// value's end), or for Return to Castle Wolfenstein the folder part of
// "DisplayIcon" (up to its last backslash or colon); for a game installed
// below a folder of its own (the Jedi Knight games' "GameData"), that folder
// with one backslash added. Empty for an empty value or a program path
// without a folder.
std::string FolderFromInstallerValue(GameFolder game, const std::string& value);

}  // namespace vexlor
