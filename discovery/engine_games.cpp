#include "discovery/engine_games.h"

#include <array>

namespace vexlor {
namespace {

// Every game of the family keeps a name in a 36-byte buffer with its
// terminating NUL (MAX_NETNAME of each game module).
constexpr std::size_t kNetName = 35;

constexpr EngineHome kNoHome = {HomeBase::Home, nullptr, nullptr};
constexpr SteamAppOf kNoApp = {nullptr, nullptr};
constexpr EngineRegistryEntry kNoEntry = {nullptr, nullptr, false};

constexpr std::array<EngineGame, kGameFolderCount - kFirstEngineGame> kEngineGames = {{
    // ioquake3 keeps the player's files in ~/.q3a, as Quake III 1.32 did on
    // Linux, or since its XDG layout writes them into ~/.config/Quake3; on
    // Windows in %APPDATA%\Quake3, where 1.32 used its install folder.
    {GameFolder::Q3A,
     "Quake III Arena",
     "Quake III",
     "Q3APath",
     "Q3AHomePath",
     "baseq3",
     nullptr,
     {"q3config.cfg", nullptr},
     ProfileLayout::Plain,
     "",
     {{{"2200", "Quake III Arena"}, kNoApp}},
     {"\\Software\\Id\\Quake III Arena", "INSTALLPATH", false},
     {{{HomeBase::Home, ".q3a", "ioquake3's home folder"},
       {HomeBase::ConfigHome, "Quake3", "ioquake3's configuration folder"},
       {HomeBase::AppData, "Quake3", "ioquake3's folder in the application data"}}},
     ColourRule::AnyCharacter,
     kNetName},
    {GameFolder::Q3TA,
     "Quake III Team Arena",
     "Quake III TA",
     "Q3TAPath",
     "Q3TAHomePath",
     "missionpack",
     "baseq3",
     {"q3config.cfg", nullptr},
     ProfileLayout::Plain,
     "",
     {{{"2200", "Quake III Arena"}, {"2350", "Quake III: Team Arena"}}},
     {"\\Software\\Id\\Quake III Team Arena", "INSTALLPATH", false},
     {{{HomeBase::Home, ".q3a", "ioquake3's home folder"},
       {HomeBase::ConfigHome, "Quake3", "ioquake3's configuration folder"},
       {HomeBase::AppData, "Quake3", "ioquake3's folder in the application data"}}},
     ColourRule::AnyCharacter,
     kNetName},
    // iortcw: ~/.wolf, or $XDG_DATA_HOME/iortcw when built for XDG; on
    // Windows the documents' RTCW folder (RtCW 1.41: the install folder).
    {GameFolder::RtCW,
     "Return to Castle Wolfenstein ( Multiplayer )",
     "Return to Castle Wolfenstein",
     "RtCWPath",
     "RtCWHomePath",
     "main",
     nullptr,
     {"wolfconfig_mp.cfg", nullptr},
     ProfileLayout::Plain,
     "",
     {{{"9010", "Return to Castle Wolfenstein"}, kNoApp}},
     {"\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Return to Castle Wolfenstein",
      "DisplayIcon", true},
     {{{HomeBase::Home, ".wolf", "iortcw's home folder"},
       {HomeBase::DataHome, "iortcw", "iortcw's data folder"},
       {HomeBase::Documents, "RTCW", "iortcw's folder in the documents"}}},
     ColourRule::AnyCharacter,
     kNetName,
     true},
    // Not on Steam; Debian installs the game without the player's files,
    // which its engine keeps in the home folders.
    {GameFolder::OpenArena,
     "OpenArena",
     "OpenArena",
     "OpenArenaPath",
     "OpenArenaHomePath",
     "baseoa",
     nullptr,
     {"q3config.cfg", nullptr},
     ProfileLayout::Plain,
     "",
     {{kNoApp, kNoApp}},
     kNoEntry,
     {{{HomeBase::Home, ".openarena", "OpenArena's home folder"},
       {HomeBase::DataHome, "OpenArena", "OpenArena's data folder"},
       {HomeBase::AppData, "OpenArena", "OpenArena's folder in the application data"}}},
     ColourRule::DigitsTo8,
     kNetName},
    // The original game keeps the player's files in its install folder on
    // Windows.
    {GameFolder::EnemyTerritory,
     "Wolfenstein: Enemy Territory",
     "Enemy Territory",
     "ETPath",
     "ETHomePath",
     "etmain",
     nullptr,
     {"etconfig.cfg", nullptr},
     ProfileLayout::Profiles,
     "",
     {{kNoApp, kNoApp}},
     {"\\Software\\Activision\\Wolfenstein - Enemy Territory", "InstallPath", false},
     {{{HomeBase::Home, ".etwolf", "Enemy Territory's home folder"}, kNoHome, kNoHome}},
     ColourRule::AnyCharacterEt,
     kNetName},
    // ET: Legacy runs its own mod "legacy" unless told otherwise.
    {GameFolder::EtLegacy,
     "ET: Legacy",
     "ET: Legacy",
     "ETLegacyPath",
     "ETLegacyHomePath",
     "legacy",
     "etmain",
     {"etconfig.cfg", nullptr},
     ProfileLayout::Profiles,
     "",
     {{kNoApp, kNoApp}},
     kNoEntry,
     {{{HomeBase::Home, ".etlegacy", "ET: Legacy's home folder"},
       {HomeBase::Documents, "ETLegacy", "ET: Legacy's folder in the documents"},
       kNoHome}},
     ColourRule::PrintableEt,
     kNetName},
    // Its engine keeps the player's files in ioquake3's home folder on Linux
    // and in the install folder on Windows.
    {GameFolder::UrbanTerror,
     "Urban Terror",
     "Urban Terror",
     "UrTPath",
     "UrTHomePath",
     "q3ut4",
     nullptr,
     {"q3config.cfg", nullptr},
     ProfileLayout::Plain,
     "",
     {{kNoApp, kNoApp}},
     kNoEntry,
     {{{HomeBase::Home, ".q3a", "Urban Terror's home folder"}, kNoHome, kNoHome}},
     ColourRule::DigitsUrT,
     kNetName},
    {GameFolder::JediOutcast,
     "Jedi Knight II: Jedi Outcast ( Multiplayer )",
     "Jedi Outcast",
     "JK2Path",
     "JK2HomePath",
     "base",
     nullptr,
     {"jk2mpconfig.cfg", nullptr},
     ProfileLayout::Plain,
     "GameData",
     {{{"6030", "STAR WARS Jedi Knight II - Jedi Outcast"}, kNoApp}},
     {"\\SOFTWARE\\LucasArts Entertainment Company LLC\\Star Wars JK II Jedi Outcast\\1.0", "Install Path",
      false},
     {{kNoHome, kNoHome, kNoHome}},
     ColourRule::Digits,
     kNetName},
    // The original game keeps the player's files in its install folder;
    // OpenJK writes a file of its own, in its home folders.
    {GameFolder::JediAcademy,
     "Jedi Knight: Jedi Academy ( Multiplayer )",
     "Jedi Academy",
     "JKAPath",
     "JKAHomePath",
     "base",
     nullptr,
     {"jampconfig.cfg", "openjk.cfg"},
     ProfileLayout::Plain,
     "GameData",
     {{{"6020", "STAR WARS Jedi Knight - Jedi Academy"}, kNoApp}},
     {"\\SOFTWARE\\LucasArts\\Star Wars Jedi Knight Jedi Academy\\1.0", "Install Path", false},
     {{{HomeBase::DataHome, "openjk", "OpenJK's data folder"},
       {HomeBase::Documents, "My Games/OpenJK", "OpenJK's folder in the documents"},
       kNoHome}},
     ColourRule::Digits,
     kNetName},
}};

}  // namespace

std::span<const EngineGame> EngineGames() { return kEngineGames; }

const EngineGame* EngineGameOf(GameFolder game) {
  const std::size_t index = static_cast<std::size_t>(game);
  return index < kFirstEngineGame ? nullptr : &kEngineGames[index - kFirstEngineGame];
}

}  // namespace vexlor
