// The Quake III engine games: one row per game with every fact the program
// needs about it (where its folders are, which configuration files it runs,
// how it draws colour codes, how long a name it keeps). Adding a game is
// adding a row.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "discovery/games.h"
#include "markup/engine_colours.h"

namespace vexlor {

// Where the player's files of a game are kept, below the base folder or a
// mod folder.
enum class ProfileLayout {
  Plain,    // the configuration file lies in the mod folder itself
  Profiles  // one configuration file per profile: profiles/<profile>/<file>
};

// A folder the engine keeps the player's files in (its home folder,
// fs_homepath), relative to one of the user's folders.
//
// Every engine of the family searches its folders the same way (FS_Startup):
// for each game folder it runs (the mod, the base folder, the folder the base
// runs on top of) first the home folder, then the install folder
// (fs_basepath, by default the program's own folder); a home folder that is
// the install folder is searched once. It writes its configuration file into
// the home folder only. An engine without a home folder on a system (Quake
// III 1.32, RtCW 1.41 and ET 2.60b on Windows) uses its install folder as
// its home folder.
enum class HomeBase {
  Home,        // the home folder ($HOME)
  DataHome,    // $XDG_DATA_HOME, else ~/.local/share
  ConfigHome,  // $XDG_CONFIG_HOME, else ~/.config
  AppData,     // Windows: %APPDATA%
  Documents    // Windows: the Documents folder (%USERPROFILE%\Documents)
};
struct EngineHome {
  HomeBase base;
  const char* path;    // below that folder
  const char* origin;  // where it was found, as the player reads it
};

// A game of Steam's store whose folder holds the game.
struct SteamAppOf {
  const char* id;
  const char* name;  // the store's name, for manifests without an id
};

// A registry value (under HKEY_LOCAL_MACHINE) an installer writes.
struct EngineRegistryEntry {
  const char* key;
  const char* value;
  bool folderPart;  // the value is a program's path: take its folder part
};

struct EngineGame {
  GameFolder folder;            // its place among the game folders
  const char* name;             // as the window names it
  const char* shortName;        // as the Config page's folder boxes name it
  const char* settingsKey;      // the key of its folder in the settings file
  const char* homeSettingsKey;  // the key of its home folder there
  const char* baseFolder;       // the folder of the game's own configuration file ("baseq3")
  // The folder the game runs on top of, searched after the base folder
  // (Team Arena's "baseq3", ET: Legacy's "etmain"); null when none.
  const char* lowerFolder;
  // The configuration files it runs at start, by name, in the base folder
  // and in each mod folder; the first is the one the original game writes.
  std::array<const char*, 2> configFiles;
  ProfileLayout layout;
  // In an installed copy (Steam, an installer) the folder below the install
  // folder that holds the base folder; empty when it is the install folder.
  const char* installSubfolder;
  std::array<SteamAppOf, 2> steamApps;  // unused entries null
  EngineRegistryEntry registry;         // key null: none
  // The home folders its engines use by default, searched below the user's
  // home and below each Flatpak app's home; the install folders are those
  // of Steam and of the installers.
  std::array<EngineHome, 3> homes;  // unused entries have a null path
  ColourRule colours;
  std::size_t nameLimit;  // bytes of a name the game keeps, colour codes included
  // Return to Castle Wolfenstein's multiplayer file system: archives named
  // "mp_..." are searched as if named "zz_..." (before the others), those
  // named "sp_..." are left out.
  bool multiplayerArchives = false;
};

// The engine games, in their order on the "Q3 Engine" page. The first three
// are the original program's games.
std::span<const EngineGame> EngineGames();
// The row of an engine game; nullptr for the Serious Sam games.
const EngineGame* EngineGameOf(GameFolder game);

}  // namespace vexlor
