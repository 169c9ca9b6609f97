// The five games whose folders the program keeps, and where their Windows
// installers record those folders in the registry.
#pragma once

#include <cstddef>
#include <string>

namespace vexlor {

enum class GameFolder { FirstEncounter, SecondEncounter, Q3A, Q3TA, RtCW };
inline constexpr std::size_t kGameFolderCount = 5;

// A registry value (under HKEY_LOCAL_MACHINE) that an installer writes.
struct InstallerRecord {
  const char* key;
  const char* value;
  bool folderPart;  // the value is a program's path: take its folder part
};
const InstallerRecord& InstallerRecordOf(GameFolder game);

// The Windows folder that an installer's value names: "Path" or
// "INSTALLPATH" followed by one backslash (added without looking at the
// value's end), or for Return to Castle Wolfenstein the folder part of
// "DisplayIcon" (up to its last backslash or colon). Empty for an empty
// value or a program path without a folder.
std::string FolderFromInstallerValue(GameFolder game, const std::string& value);

}  // namespace vexlor
