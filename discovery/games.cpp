/*
 * Looks up which registry value records a game's folder, and turns the text of such a value into a
 * folder path ending in a backslash.
 */
#include "discovery/games.h"

#include "discovery/engine_games.h"

namespace vexlor {

InstallerRecord InstallerRecordOf(GameFolder game) {
  if (game == GameFolder::FirstEncounter) return {"\\Software\\Croteam\\SeriousSam", "Path", false};
  if (game == GameFolder::SecondEncounter) return {"\\Software\\Croteam\\SeriousSamSE", "Path", false};
  // Never null here: the two games without an engine row have returned above.
  const EngineRegistryEntry& entry = EngineGameOf(game)->registry;
  return {entry.key, entry.value, entry.folderPart};
}

std::string FolderFromInstallerValue(GameFolder game, const std::string& value) {
  if (value.empty()) return {};
  std::string folder;
  if (!InstallerRecordOf(game).folderPart) {
    folder = value + '\\';
  } else {
    const std::size_t cut = value.find_last_of("\\:");
    if (cut == std::string::npos) return {};
    folder = value.substr(0, cut + 1);
  }
  // The game's own folder below the install folder.
  const EngineGame* engine = EngineGameOf(game);
  // For Jedi Outcast, "C:\JK2" has become "C:\JK2\" and ends as "C:\JK2\GameData\".
  if (engine && *engine->installSubfolder) folder += std::string(engine->installSubfolder) + '\\';
  return folder;
}

}  // namespace vexlor
