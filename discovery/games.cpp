#include "discovery/games.h"

#include <array>

namespace vexlor {
namespace {

constexpr std::array<InstallerRecord, kGameFolderCount> kInstallerRecords = {{
    {"\\Software\\Croteam\\SeriousSam", "Path", false},
    {"\\Software\\Croteam\\SeriousSamSE", "Path", false},
    {"\\Software\\Id\\Quake III Arena", "INSTALLPATH", false},
    {"\\Software\\Id\\Quake III Team Arena", "INSTALLPATH", false},
    {"\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Return to Castle Wolfenstein", "DisplayIcon",
     true},
}};

}  // namespace

const InstallerRecord& InstallerRecordOf(GameFolder game) {
  return kInstallerRecords[static_cast<std::size_t>(game)];
}

std::string FolderFromInstallerValue(GameFolder game, const std::string& value) {
  if (value.empty()) return {};
  if (!InstallerRecordOf(game).folderPart) return value + '\\';
  const std::size_t cut = value.find_last_of("\\:");
  return cut == std::string::npos ? std::string() : value.substr(0, cut + 1);
}

}  // namespace vexlor
