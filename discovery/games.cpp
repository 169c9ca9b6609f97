#include "discovery/games.h"

#include "discovery/engine_games.h"

namespace vexlor {

InstallerRecord InstallerRecordOf(GameFolder game) {
  if (game == GameFolder::FirstEncounter) return {"\\Software\\Croteam\\SeriousSam", "Path", false};
  if (game == GameFolder::SecondEncounter) return {"\\Software\\Croteam\\SeriousSamSE", "Path", false};
  const EngineRegistryEntry& entry = EngineGameOf(game)->registry;
  return {entry.key, entry.value, entry.folderPart};
}

std::string FolderFromInstallerValue(GameFolder game, const std::string& value) {
  if (value.empty()) return {};
  if (!InstallerRecordOf(game).folderPart) return value + '\\';
  const std::size_t cut = value.find_last_of("\\:");
  return cut == std::string::npos ? std::string() : value.substr(0, cut + 1);
}

}  // namespace vexlor
