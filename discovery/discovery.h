// Finds the player's games where they are installed: the Linux ports' user
// folders (also inside Flatpak homes), the Steam libraries (native, Flatpak,
// or a Windows Steam in the registry or a Wine prefix) and the folders the
// games' installers recorded in each registry. Nothing is written: the file
// system is seen through a read-only FileView.
//
// A candidate counts only when it holds the files the window needs, in any
// letter case: a "Players" or "Controls" folder for Serious Sam, the base
// folder of a Quake III engine game ("baseq3", "etmain"...; see
// engine_games.h). Of several candidates the most recently changed wins.
//
// The search is linear in the files it looks at (each folder is listed once
// however many Steam manifests name it) and can be stopped between any two
// of its steps; SearchGames on a thread of its own, with a time limit, is
// GameSearch (discovery/game_search.h).
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "discovery/file_view.h"
#include "discovery/games.h"
#include "platform/registry.h"

namespace vexlor {

// The value of an environment variable; empty when it is not set.
using EnvironmentReader = std::function<std::string(const std::string&)>;

// The process's environment.
EnvironmentReader ProcessEnvironment();
// The user's home folder: $HOME (on Windows %USERPROFILE% when HOME is not
// set); empty when none is named.
std::string HomeFolder(const EnvironmentReader& environment);

struct DiscoveryInput {
  std::string home;                             // the user's home folder; may be empty
  EnvironmentReader environment;                // null: no variable is set
  std::vector<const RegistryView*> registries;  // searched in this order
  const FileView* files = nullptr;              // null: the real file system
  // Asked before each step (a folder listed, a file read or dated): true
  // ends the search at once with what it found until then. Null: the
  // search runs to its end.
  std::function<bool()> stop;
};

struct FoundFolder {
  std::string folder;  // ends with the separator
  std::string origin;  // where it was found, as the player reads it
  bool operator==(const FoundFolder&) const = default;
};
using FoundGames = std::array<std::optional<FoundFolder>, kGameFolderCount>;
using GameSet = std::array<bool, kGameFolderCount>;
inline constexpr GameSet kAllGames = [] {
  GameSet all{};
  all.fill(true);
  return all;
}();

struct GameSearchResult {
  // The folder of each game: a Serious Sam game's, where an engine game is
  // installed (Steam, its installer's entry).
  FoundGames found;
  bool complete = true;  // false: stopped before it had looked everywhere
  // The home folder of each engine game (engine_games.h), where its engine
  // keeps the player's files; nothing for the Serious Sam games.
  FoundGames homes;
};

// The folders of each wanted game; nothing for a game not found.
GameSearchResult SearchGames(const DiscoveryInput& input, const GameSet& wanted = kAllGames);
FoundGames FindGames(const DiscoveryInput& input, const GameSet& wanted = kAllGames);

// The variables a search reads.
inline constexpr std::array<const char*, 4> kDiscoveryVariables = {"XDG_DATA_HOME", "XDG_CONFIG_HOME",
                                                                   "APPDATA", "USERPROFILE"};
// A copy of the variables a search reads, taken now: a search on another
// thread reads the copy, never the process's environment while the program
// may change it.
EnvironmentReader DiscoveryEnvironment(const EnvironmentReader& environment);

// True when the folder holds the files the window needs for that game.
bool HoldsGameFiles(GameFolder game, const std::string& folder, const FileView& files = RealFiles());

// A configuration file of an engine game, in its base folder or one of its
// mods, for one profile where the game has profiles.
struct EngineConfigEntry {
  std::string mod;      // the folder's name: the base folder's, or a mod's
  std::string profile;  // the profile's name; empty for a game without profiles
  std::string path;     // the file; it may not be there yet
  bool exists = false;  // the file is there
  GameFolder game = GameFolder::Q3A;
  // Stands for every entry of its game listed before it (see AllOfGame):
  // one name saved to each of their files at once. No mod, profile or path.
  bool all = false;
  bool operator==(const EngineConfigEntry&) const = default;
};

// The folders of an engine game: where it is installed and its home folder.
// Either may be empty; both may be the same folder.
struct EngineFolders {
  std::string install;
  std::string home;
};

// The folders in the order the game's file system searches them: the home
// folder, then the install folder (engine_games.h). Empty ones are left out,
// and the install folder when it is the home folder.
std::vector<std::string> EngineFolderOrder(const EngineFolders& folders, const FileView& files = RealFiles());

// The configuration files of an engine game in its folders: first those of
// its base folder, then of each mod folder beside it (every folder but the
// base folder that holds one of the game's configuration files or a pk3
// archive), mods in name order. A folder with a profiles folder gives one
// entry per profile.
//
// The folders are seen as the engine sees them (EngineFolderOrder): a mod
// (or profile) in both folders is listed once, with the file the engine
// reads, the home folder's, which shadows a copy in the install folder. A
// mod that holds none of the files in any folder gives one entry for the
// file the game would write, in the home folder when there is one (for a
// game with profiles, only the base folder does, without a profile), which
// `exists` marks as missing.
std::vector<EngineConfigEntry> EngineConfigEntries(GameFolder game, const EngineFolders& folders,
                                                   const FileView& files = RealFiles());
// Those of one folder.
std::vector<EngineConfigEntry> EngineConfigEntries(GameFolder game, const std::string& folder,
                                                   const FileView& files = RealFiles());

// The entry that saves one name to every configuration file of one game at
// once, listed after that game's `entries`: offered when two or more of
// them have a file.
std::optional<EngineConfigEntry> AllOfGameEntry(std::span<const EngineConfigEntry> entries);
// The entries the entry `all` of `entries` stands for: those of its game
// listed right before it. The ones with a file are written; the others (a
// mod the game has not run yet, which reads the base folder's file until it
// writes its own) are left out.
struct AllOfGame {
  std::vector<std::size_t> written;
  std::vector<std::size_t> notYet;
};
AllOfGame MembersOfAll(std::span<const EngineConfigEntry> entries, std::size_t all);

// The folders the engine searches for an entry's autoexec.cfg and the files
// run with exec, in its order: the entry's mod folder (a mod runs with
// fs_game on top of the base folder), the base folder and the folder the
// game runs on top of (Team Arena's baseq3), each in every folder of
// `order` (EngineFolderOrder) that holds it. Each ends with the separator.
std::vector<std::string> EngineSearchFolders(const EngineConfigEntry& entry,
                                             const std::vector<std::string>& order,
                                             const FileView& files = RealFiles());

// A folder as the player typed it, with "~" at the start as the home folder
// and "$NAME" / "${NAME}" as the variable's value; with `windowsForm`,
// "%NAME%" instead. A variable that is not set stays as it is written.
std::string ExpandFolderText(const std::string& text, const std::string& home,
                             const EnvironmentReader& environment, bool windowsForm);
#ifdef _WIN32
inline constexpr bool kWindowsFolderForm = true;
#else
inline constexpr bool kWindowsFolderForm = false;
#endif

}  // namespace vexlor
