/*
 * Finds the folders where the known games keep their files, and lists the configuration files
 * inside the folders of an engine game. A Search walks the user folders, Steam libraries, Flatpak
 * homes and registries and hands each possible folder to Consider, which drops repeats and folders
 * without game files; the folder whose files changed last then wins for each game. The sources run
 * in a fixed order that also settles ties and which origin text a folder gets. The functions after
 * the class take a home and an install folder, put them in search order and work out which file
 * hides which. Folders and files are read through a FileView, so the whole search can run over
 * something other than the real disk.
 */
#include "discovery/discovery.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string_view>

#include "discovery/engine_games.h"
#include "discovery/key_values.h"
#include "platform/letter_case.h"
#include "platform/paths.h"

namespace vexlor {
namespace {

// Steam's lists are a few kilobytes; anything far larger is not one.
constexpr std::size_t kMaxSteamFileSize = 1u << 20;

using PathMapper = std::function<std::string(const std::string&)>;

// A "/" counts on each system, because the tables and users write it even where the system's own
// separator differs.
bool IsSeparator(char c) { return c == '/' || c == kPathSeparator; }

// The folders below `folder` that `name` gives ("My Games/OpenJK"), written
// with the system's separator: on Windows a path shown with "/" in its
// middle looks broken.
std::string Join(const std::string& folder, std::string_view name) {
  // Separators inside `folder` stay as they are; just those in `name` are rewritten.
  std::string joined = folder;
  // An empty folder gets no separator, so Join("", "a/b") stays relative instead of pointing at
  // the root.
  if (!joined.empty() && !IsSeparator(joined.back())) joined += kPathSeparator;
  for (const char c : name) joined += IsSeparator(c) ? kPathSeparator : c;
  return joined;
}

// Found folders are handed out with a closing separator, so two spellings of one folder compare
// equal as text. An empty path stays empty and does not turn into the root.
std::string AsFolder(std::string path) {
  if (!path.empty() && !IsSeparator(path.back())) path += kPathSeparator;
  return path;
}

// The entry of `folder` called `name` in any letter case, with its folder;
// empty when there is none. The exact name is tried first.
std::string FindEntry(const FileView& files, const std::string& folder, std::string_view name) {
  // A modification time doubles as the test for existence, which spares listing the folder in the
  // common case.
  const std::string exact = Join(folder, name);
  if (files.ModifiedTime(exact)) return exact;
  // If several entries differ from `name` just in letter case, the first one listed is taken.
  for (const FileEntry& entry : files.List(folder))
    if (EqualIgnoringCase(entry.name, name)) return Join(folder, entry.name);
  return {};
}

// FindEntry decides which entry is meant; if that is a file, the result is empty and no other
// spelling is tried.
std::string FindFolder(const FileView& files, const std::string& folder, std::string_view name) {
  std::string path = FindEntry(files, folder, name);
  return !path.empty() && files.IsFolder(path) ? path : std::string();
}

// The configuration files of an engine game in one of its mod folders
// (`mod`, a folder of the game's folder): for each profile, or the folder's
// own. Only files that are there count.
void ForEachConfigFile(const EngineGame& game, const std::string& mod, const FileView& files,
                       const std::function<void(const std::string& profile, const std::string& path)>& take) {
  // Reports the files in the order of `configFiles`, whose unused slots are null. The callers rely
  // on seeing one name at most once per folder.
  const auto inFolder = [&](const std::string& folder, const std::string& profile) {
    for (const char* name : game.configFiles) {
      if (!name) continue;
      const std::string path = FindEntry(files, folder, name);
      if (!path.empty() && !files.IsFolder(path)) take(profile, path);
    }
  };
  // In the plain layout the files lie in the mod folder itself, and the profile is reported as an
  // empty name.
  if (game.layout == ProfileLayout::Plain) return inFolder(mod, {});
  const std::string profiles = FindFolder(files, mod, "profiles");
  if (profiles.empty()) return;
  std::vector<std::string> names;
  // An entry the listing does not mark as a folder is asked about once more by its path before it
  // is passed over.
  for (const FileEntry& entry : files.List(profiles))
    if (entry.folder || files.IsFolder(Join(profiles, entry.name))) names.push_back(entry.name);
  // The listing comes in whatever order the FileView gives; sorting makes the profiles come out
  // the same each time.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) inFolder(Join(profiles, name), name);
}

// When the game's files last changed; nothing when the folder does not hold
// them. For Serious Sam the profiles and controls files count, for the
// engine games the configuration files of the base folder; the folders
// themselves only when they hold no such file yet.
std::optional<std::int64_t> GameFilesTime(GameFolder game, const std::string& folder, const FileView& files) {
  // Files and folders are timed apart, since a file's time takes precedence even when a folder is
  // newer: with a file at 100 and its folder at 200 the result is 100.
  std::optional<std::int64_t> newestFile, newestFolder;
  // A missing time leaves `newest` alone, so it stays empty until something with a known time has
  // been seen.
  const auto take = [](std::optional<std::int64_t>& newest, std::optional<std::int64_t> time) {
    if (time && (!newest || *time > *newest)) newest = time;
  };
  if (const EngineGame* engine = EngineGameOf(game)) {
    // Without the base folder this is not the engine's game folder, whatever mods lie in it.
    const std::string base = FindFolder(files, folder, engine->baseFolder);
    if (base.empty()) return std::nullopt;
    take(newestFolder, files.ModifiedTime(base));
    ForEachConfigFile(*engine, base, files, [&](const std::string&, const std::string& path) {
      take(newestFile, files.ModifiedTime(path));
    });
    return newestFile ? newestFile : newestFolder;
  }
  // One of the two folders is enough. Any file in them counts, without a look at its name.
  for (const char* name : {"Players", "Controls"}) {
    const std::string sub = FindFolder(files, folder, name);
    if (sub.empty()) continue;
    take(newestFolder, files.ModifiedTime(sub));
    for (const FileEntry& entry : files.List(sub))
      if (!entry.folder) take(newestFile, files.ModifiedTime(Join(sub, entry.name)));
  }
  return newestFile ? newestFile : newestFolder;
}

// A Steam app of the Serious Sam games: its id, its name in the store and
// the games whose files its folder holds.
struct SteamApp {
  const char* id;
  const char* name;
  // Indexed by the GameFolder value, so the games below kFirstEngineGame must keep the order these
  // flags are written in.
  std::array<bool, kFirstEngineGame> games;
};
// The last app holds both games in one folder, so that folder becomes a candidate for each of
// them.
constexpr std::array<SteamApp, 3> kSamSteamApps = {{
    {"41050", "Serious Sam Classic: The First Encounter", {true, false}},
    {"41060", "Serious Sam Classic: The Second Encounter", {false, true}},
    {"227780", "Serious Sam Classics: Revolution", {true, true}},
}};

// A null id marks an unused slot and matches nothing. Otherwise the id or the name is enough, so a
// manifest that lacks one of them is still recognised; an empty field never matches.
bool IsApp(const char* appId, const char* appName, const std::string& id, const std::string& name) {
  return appId && ((!id.empty() && id == appId) || (!name.empty() && EqualIgnoringCase(name, appName)));
}

// The games whose files the folder of a Steam app holds, each with the
// folder below the app's folder that holds them; the store's name of the app
// in `appName`.
std::vector<std::pair<GameFolder, std::string>> GamesOfSteamApp(const std::string& id,
                                                                const std::string& name,
                                                                std::string& appName) {
  // More than one game can come from one app. `appName` is left as it was when nothing matches, so
  // it has meaning just when the list is not empty.
  std::vector<std::pair<GameFolder, std::string>> games;
  for (const SteamApp& app : kSamSteamApps) {
    if (!IsApp(app.id, app.name, id, name)) continue;
    appName = app.name;
    for (std::size_t i = 0; i < kFirstEngineGame; ++i)
      if (app.games[i]) games.emplace_back(static_cast<GameFolder>(i), std::string());
  }
  for (const EngineGame& game : EngineGames()) {
    for (const SteamAppOf& app : game.steamApps) {
      if (!IsApp(app.id, app.name, id, name)) continue;
      appName = app.name;
      games.emplace_back(game.folder, game.installSubfolder);
    }
  }
  return games;
}

// A folder name taken from a manifest: one plain name, never a path.
bool IsPlainName(const std::string& name) {
  // Both slashes and the colon are refused on each system: "../x" or "C:" joined to "common" could
  // otherwise lead out of the library.
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string::npos;
}

// A library's "steamapps/common", listed once: however many manifests name
// a folder in it, the folder is read once, not once per manifest.
struct CommonFolder {
  // An empty path means the library has no "common" folder. The map then stays empty, and the
  // caller has to test `path` before it calls Find.
  CommonFolder(const FileView& files, std::string folder) : path(std::move(folder)) {
    if (path.empty()) return;
    // The folded key is worked out before emplace moves the name out of the entry, so reading and
    // moving it in one call is in order.
    for (FileEntry& entry : files.List(path))
      byFoldedName.emplace(LowerAtoZ(entry.name), std::move(entry.name));
  }
  // The folder of that name in any letter case (the exact name first);
  // empty when there is none.
  std::string Find(const FileView& files, const std::string& name) const {
    // The exact name is looked up on the disk, any other spelling in the map: a manifest saying
    // "quake 3 arena" finds the folder "Quake 3 Arena" through their common folded name.
    std::string found = Join(path, name);
    if (!files.ModifiedTime(found)) {
      const auto it = byFoldedName.find(LowerAtoZ(name));
      if (it == byFoldedName.end()) return {};
      found = Join(path, it->second);
    }
    // A plain file of that name is no install folder.
    return files.IsFolder(found) ? found : std::string();
  }
  std::string path;
  std::map<std::string, std::string> byFoldedName;  // the first entry of each folded name
};

// The work of one search. The candidates, the sets of visited places and the stop flag build up
// and are not cleared, so an object serves for a single Run.
class Search {
 public:
  // The input and its FileView are kept by reference and have to outlive the Search.
  Search(const DiscoveryInput& input, const GameSet& wanted)
      : input_(input), files_(input.files ? *input.files : RealFiles()), wanted_(wanted) {}

  // The order of the steps is part of the result: of equally new folders the one found first wins,
  // and a folder reached in several ways keeps the origin of the first.
  GameSearchResult Run() {
    const std::string& home = input_.home;
    std::vector<std::string> dataHomes, configHomes;
    // A relative value is ignored, as it would depend on the folder the program was started in.
    if (const std::string xdg = Variable("XDG_DATA_HOME"); IsAbsolute(xdg)) dataHomes.push_back(xdg);
    if (const std::string xdg = Variable("XDG_CONFIG_HOME"); IsAbsolute(xdg)) configHomes.push_back(xdg);
    if (!home.empty()) {
      // The default folders are searched even when the variables name others, since a game may
      // have been run without them. If both are the same folder, its identity lets it through
      // once.
      dataHomes.push_back(Join(home, ".local/share"));
      configHomes.push_back(Join(home, ".config"));
    }
    if (!home.empty() || !dataHomes.empty()) PortHomes(home, dataHomes, configHomes, "");
    // Without a mapper the paths in Steam's library list are used as they are written, which suits
    // a Linux Steam.
    for (const std::string& root : LinuxSteamRoots(home, dataHomes)) SteamRoot(root, nullptr, "");
    if (!home.empty()) FlatpakHomes(Join(home, ".var/app"));
    WindowsEngineHomes();
    for (const RegistryView* registry : input_.registries)
      if (registry) Registry(*registry);
    // The middle value is false when the caller stopped the search; the folders then come just
    // from the places visited until that moment.
    return {Result(candidates_[0]), !Stopped(), Result(candidates_[1])};
  }

 private:
  struct Candidate {
    std::string folder, origin;
    std::int64_t time;
  };

  // True once the caller asked the search to stop; every step looks first.
  bool Stopped() {
    // The answer is remembered, so once `stop` has said yes it is not asked again and a later no
    // cannot revive the search half way.
    if (!stopped_ && input_.stop && input_.stop()) stopped_ = true;
    return stopped_;
  }

  std::string Variable(const std::string& name) const {
    return input_.environment ? input_.environment(name) : std::string();
  }
  // A colon in second place counts as a drive on each system, so "D:\Games" passes on Linux too.
  static bool IsAbsolute(const std::string& path) {
    return !path.empty() && (IsSeparator(path[0]) || (path.size() > 1 && path[1] == ':'));
  }

  // A folder of a game: where it is installed, or (`home`) the home folder
  // its engine keeps the player's files in.
  void Consider(GameFolder game, const std::string& folder, const std::string& origin, bool home = false) {
    const std::size_t index = static_cast<std::size_t>(game);
    // The cheap tests come first, so a game nobody asked for costs no disk access.
    if (!wanted_[index] || folder.empty() || Stopped()) return;
    // The identity is noted before the files are looked at, so a folder without game files is not
    // examined again either. The sets are separate per game and per kind: one folder may serve two
    // games, or be both home and install folder.
    if (!seen_[home][index].insert(files_.Identity(folder)).second) return;
    // A folder without the game's files has no time and does not become a candidate.
    if (const auto time = GameFilesTime(game, folder, files_))
      candidates_[home][index].push_back({AsFolder(folder), origin, *time});
  }

  // The user folders of the Linux ports under one home (the user's, or a
  // Flatpak app's); `suffix` is added to each origin.
  void PortHomes(const std::string& home, const std::vector<std::string>& dataHomes,
                 const std::vector<std::string>& configHomes, const std::string& suffix) {
    const std::string port = "the Serious Sam Linux port's user folder" + suffix;
    for (const std::string& data : dataHomes) {
      for (const char* engine : {"Serious-Engine", "Serious Engine"}) {
        const std::string base = Join(data, engine);
        // When the engine's folder is missing, the game folders below it need no look.
        if (Stopped() || !files_.IsFolder(base)) continue;
        // These are entered without the `home` flag, so the Serious Sam ports' user folders
        // compete with the installed copies in the first result. Two names stand for the First
        // Encounter, and the one used last wins.
        Consider(GameFolder::FirstEncounter, Join(base, "serioussam"), port);
        Consider(GameFolder::FirstEncounter, Join(base, "serioussamfe"), port);
        Consider(GameFolder::SecondEncounter, Join(base, "serioussamse"), port);
      }
    }
    for (const EngineGame& game : EngineGames()) {
      for (const EngineHome& where : game.homes) {
        if (!where.path) continue;
        const std::string origin = where.origin + suffix;
        if (where.base == HomeBase::Home && !home.empty())
          Consider(game.folder, Join(home, where.path), origin, true);
        // Null for the bases that are no list: Home is dealt with just above, AppData and
        // Documents in WindowsEngineHomes.
        const std::vector<std::string>* bases = where.base == HomeBase::DataHome     ? &dataHomes
                                                : where.base == HomeBase::ConfigHome ? &configHomes
                                                                                     : nullptr;
        if (bases)
          for (const std::string& base : *bases) Consider(game.folder, Join(base, where.path), origin, true);
      }
    }
  }

  // The engines on Windows keep the players' files in the user's application
  // data or documents folder.
  void WindowsEngineHomes() {
    // This runs on each system; where the variables are not set they read as empty, fail
    // IsAbsolute and nothing is considered.
    const std::string appData = Variable("APPDATA");
    const std::string profile = Variable("USERPROFILE");
    for (const EngineGame& game : EngineGames()) {
      for (const EngineHome& where : game.homes) {
        if (!where.path) continue;
        if (where.base == HomeBase::AppData && IsAbsolute(appData))
          Consider(game.folder, Join(appData, where.path), where.origin, true);
        if (where.base == HomeBase::Documents && IsAbsolute(profile))
          Consider(game.folder, Join(Join(profile, "Documents"), where.path), where.origin, true);
      }
    }
  }

  // These are just places to try. Some may be missing or lead to the same installation, and
  // SteamRoot sorts out both.
  std::vector<std::string> LinuxSteamRoots(const std::string& home,
                                           const std::vector<std::string>& dataHomes) {
    std::vector<std::string> roots;
    if (!home.empty())
      for (const char* name : {".steam/steam", ".steam/root", ".steam/debian-installation"})
        roots.push_back(Join(home, name));
    for (const std::string& data : dataHomes) roots.push_back(Join(data, "Steam"));
    return roots;
  }

  // Each Flatpak app keeps its own home: its user folders and, for Steam,
  // its libraries.
  void FlatpakHomes(const std::string& apps) {
    if (Stopped()) return;
    for (const FileEntry& app : files_.List(apps)) {
      if (Stopped()) return;
      if (!app.folder && !files_.IsFolder(Join(apps, app.name))) continue;
      const std::string home = Join(apps, app.name);
      const std::string suffix = " (Flatpak " + app.name + ")";
      // An app may write to its private data folder or to ".local/share" below its home, so both
      // are searched, and the same goes for the configuration folders.
      const std::vector<std::string> dataHomes = {Join(home, "data"), Join(home, ".local/share")};
      PortHomes(home, dataHomes, {Join(home, "config"), Join(home, ".config")}, suffix);
      for (const std::string& root : LinuxSteamRoots(home, dataHomes)) SteamRoot(root, nullptr, suffix);
    }
  }

  void Registry(const RegistryView& registry) {
    const std::string where = " in " + registry.Description();
    for (std::size_t i = 0; i < kGameFolderCount; ++i) {
      const GameFolder game = static_cast<GameFolder>(i);
      if (!wanted_[i] || Stopped()) continue;
      const InstallerRecord record = InstallerRecordOf(game);
      // A null key means that the game's installer leaves no record to read.
      if (!record.key) continue;
      const std::string folder = FolderFromInstallerValue(
          game, registry.ReadString(RegistryHive::LocalMachine, record.key, record.value));
      if (folder.empty()) continue;
      // The registry holds a Windows path; NativePath turns it into one this system can open.
      Consider(game, registry.NativePath(folder), "the installer's entry" + where);
    }
    // The mapper refers to `registry` and is used just during the calls below.
    const PathMapper map = [&registry](const std::string& path) { return registry.NativePath(path); };
    // The user's entry and the machine's may name the same installation; the second is then
    // dropped in SteamRoot.
    for (const std::string& steam :
         {registry.ReadString(RegistryHive::CurrentUser, "Software\\Valve\\Steam", "SteamPath"),
          registry.ReadString(RegistryHive::LocalMachine, "Software\\Valve\\Steam", "InstallPath")})
      if (!steam.empty()) SteamRoot(map(steam), map, where);
  }

  // A Steam installation: its own library and every library its
  // "steamapps/libraryfolders.vdf" lists, in the old form ("1" "D:\\Games")
  // or the new one ("0" { "path" "D:\\Games" ... }). Windows paths in the
  // list go through `map`.
  void SteamRoot(const std::string& root, const PathMapper& map, const std::string& suffix) {
    if (root.empty() || Stopped() || !files_.IsFolder(root)) return;
    // Noted after the folder test, so a path that is no folder leaves no mark in the set.
    if (!FirstTime(steamRoots_, root)) return;
    // The root is a library of its own and is searched even when the list is missing or cannot be
    // read.
    std::vector<std::string> libraries = {root};
    const std::string steamapps = FindFolder(files_, root, "steamapps");
    const std::string listPath =
        steamapps.empty() ? std::string() : FindEntry(files_, steamapps, "libraryfolders.vdf");
    if (const auto text = listPath.empty() ? std::nullopt : files_.Read(listPath, kMaxSteamFileSize)) {
      const KeyValue list = ParseKeyValues(*text);
      if (const KeyValue* folders = list.Find("libraryfolders"); folders && folders->block) {
        for (const KeyValue& entry : folders->children) {
          // A block gives its "path" and a numbered key its value. Any other key, such as "label"
          // "x", gives an empty text and is dropped on the next line.
          const std::string path = entry.block ? entry.Text("path") : IsNumber(entry.key) ? entry.value : "";
          // Just the listed paths are mapped: the root was already a native path when it came in.
          if (!path.empty()) libraries.push_back(map ? map(path) : path);
        }
      }
    }
    // The list may name the root again; Library lets each identity through once.
    for (const std::string& library : libraries) Library(library, suffix);
  }

  static bool IsNumber(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
  }

  void Library(const std::string& library, const std::string& suffix) {
    // FirstTime stands last because it also records the library, which must not happen once the
    // search is stopped.
    if (library.empty() || Stopped() || !FirstTime(libraries_, library)) return;
    const std::string steamapps = FindFolder(files_, library, "steamapps");
    if (steamapps.empty()) return;
    // Filled at the first manifest of a known game, so a library without such games does not have
    // its "common" folder listed.
    std::optional<CommonFolder> common;
    for (const FileEntry& entry : files_.List(steamapps)) {
      if (Stopped()) return;
      // 17 is the 12 letters of "appmanifest_", at least one for the id and the 4 of ".acf";
      // "appmanifest_.acf" with 16 is refused. The length test also has to come before the
      // subtraction of 4.
      if (entry.folder || !StartsWithIgnoringCase(entry.name, "appmanifest_") || entry.name.size() < 17 ||
          !EqualIgnoringCase(std::string_view(entry.name).substr(entry.name.size() - 4), ".acf"))
        continue;
      const auto text = files_.Read(Join(steamapps, entry.name), kMaxSteamFileSize);
      if (!text) continue;
      const KeyValue manifest = ParseKeyValues(*text);
      const KeyValue* state = manifest.Find("AppState");
      if (!state || !state->block) continue;
      std::string appName;
      const auto games = GamesOfSteamApp(state->Text("appid"), state->Text("name"), appName);
      const std::string installDir = state->Text("installdir");
      // Both tests need nothing from the disk, so manifests of other games end here.
      if (games.empty() || !IsPlainName(installDir)) continue;
      if (!common) common.emplace(files_, FindFolder(files_, steamapps, "common"));
      // Without a "common" folder no later manifest of this library can lead anywhere, hence the
      // return and not just a skip.
      if (common->path.empty()) return;
      const std::string folder = common->Find(files_, installDir);
      if (folder.empty()) continue;
      const std::string origin = "the Steam library " + library + " (" + appName + ")" + suffix;
      // An engine game may lie in a folder below the app's own. Games that were not asked for are
      // turned away in Consider.
      for (const auto& [game, below] : games)
        Consider(game, below.empty() ? folder : Join(folder, below), origin);
    }
  }

  // Asking also records: the same path gives true once and false from then on.
  bool FirstTime(std::set<std::string>& seen, const std::string& path) {
    return seen.insert(files_.Identity(path)).second;
  }

  using Candidates = std::array<std::vector<Candidate>, kGameFolderCount>;
  static FoundGames Result(const Candidates& candidates) {
    FoundGames found;
    for (std::size_t i = 0; i < kGameFolderCount; ++i) {
      const Candidate* best = nullptr;
      // Just a strictly newer time replaces the best, so of the times 50, 80, 80 the second
      // candidate is taken.
      for (const Candidate& c : candidates[i])
        if (!best || c.time > best->time) best = &c;
      if (best) found[i] = FoundFolder{best->folder, best->origin};
    }
    return found;
  }

  const DiscoveryInput& input_;
  const FileView& files_;
  GameSet wanted_;
  // Install folders, then home folders.
  std::array<Candidates, 2> candidates_;
  // The first index is the `home` flag, as in `candidates_`: 0 for install folders, 1 for home
  // folders.
  std::array<std::array<std::set<std::string>, kGameFolderCount>, 2> seen_;
  // Two sets, because a Steam root is also its own first library: with a shared one, Library would
  // take the root for visited and skip it.
  std::set<std::string> steamRoots_, libraries_;
  bool stopped_ = false;
};

}  // namespace

// Reads the live environment at each call. An unset variable and an empty one both come back as an
// empty text; the null that getenv returns must not reach std::string.
EnvironmentReader ProcessEnvironment() {
  return [](const std::string& name) {
    const char* value = std::getenv(name.c_str());
    return value ? std::string(value) : std::string();
  };
}

std::string HomeFolder(const EnvironmentReader& environment) {
  // Calling an empty std::function would throw.
  if (!environment) return {};
  std::string home = environment("HOME");
#ifdef _WIN32
  // HOME goes first here too; the Windows variable fills in when it is empty.
  if (home.empty()) home = environment("USERPROFILE");
#endif
  return home;
}

GameSearchResult SearchGames(const DiscoveryInput& input, const GameSet& wanted) {
  bool any = false;
  for (const bool w : wanted) any = any || w;
  // With nothing wanted no source could add a result, so the disk is not touched.
  if (!any) return {};
  return Search(input, wanted).Run();
}

// Passes on the found folders alone, so the caller cannot tell a finished search from a stopped
// one. Use SearchGames where that matters.
FoundGames FindGames(const DiscoveryInput& input, const GameSet& wanted) {
  return SearchGames(input, wanted).found;
}

// Takes a copy of the variables now, so the reader it returns does not go back to `environment`
// later. A variable the search needs has to be listed in kDiscoveryVariables, or it reads as
// empty.
EnvironmentReader DiscoveryEnvironment(const EnvironmentReader& environment) {
  std::map<std::string, std::string> values;
  if (environment)
    for (const char* name : kDiscoveryVariables) values[name] = environment(name);
  return [values = std::move(values)](const std::string& name) {
    const auto it = values.find(name);
    return it == values.end() ? std::string() : it->second;
  };
}

std::vector<std::string> EngineFolderOrder(const EngineFolders& folders, const FileView& files) {
  std::vector<std::string> order;
  // The home folder goes first: its files hide those of the install folder, and new files are
  // written there.
  for (const std::string* folder : {&folders.home, &folders.install}) {
    if (folder->empty()) continue;
    const std::string identity = files.Identity(*folder);
    bool seen = false;
    // One folder given twice must appear once, or its files would be looked through twice. The
    // same identity or the same text is enough.
    for (const std::string& other : order)
      seen |= files.Identity(other) == identity || AsFolder(other) == AsFolder(*folder);
    if (!seen) order.push_back(AsFolder(*folder));
  }
  return order;
}

std::vector<EngineConfigEntry> EngineConfigEntries(GameFolder game, const EngineFolders& folders,
                                                   const FileView& files) {
  std::vector<EngineConfigEntry> entries;
  const EngineGame* engine = EngineGameOf(game);
  // First the game folders are gathered from all places, then each one's files; folders that have
  // none may still get an entry for a file not yet written.
  const std::vector<std::string> order = EngineFolderOrder(folders, files);
  if (!engine || order.empty()) return entries;
  // A game folder (the base folder or a mod) as the engine names it with
  // fs_game, and where it lies in each folder that holds it, in search order.
  struct GameDir {
    std::string name;
    std::vector<std::string> paths;
  };
  // The table's name serves until a real folder is met.
  GameDir base{engine->baseFolder, {}};
  std::map<std::string, GameDir> mods;  // by folded name: sorted, one per mod
  for (const std::string& folder : order) {
    for (const FileEntry& entry : files.List(folder)) {
      const std::string path = Join(folder, entry.name);
      // Hidden folders and plain files are no mods.
      if (entry.name.empty() || entry.name[0] == '.' || !(entry.folder || files.IsFolder(path))) continue;
      // try_emplace keeps what is there, so "OSP" in the home folder and "osp" in the install
      // folder become one mod, named "OSP", with two paths. References into a std::map stay valid
      // as it grows.
      GameDir& dir = EqualIgnoringCase(entry.name, engine->baseFolder)
                         ? base
                         : mods.try_emplace(LowerAtoZ(entry.name), GameDir{entry.name, {}}).first->second;
      // The spelling of the first base folder in search order is the one shown.
      if (&dir == &base && base.paths.empty()) base.name = entry.name;
      dir.paths.push_back(path);
    }
  }
  // The files the engine reads: of each profile and file name the first in
  // search order; listed by profile, then in the order of the game's files.
  const auto add = [&](const GameDir& dir) {
    struct Found {
      EngineConfigEntry entry;
      std::size_t file;  // index into configFiles
    };
    std::vector<Found> found;
    for (const std::string& path : dir.paths) {
      ForEachConfigFile(*engine, path, files, [&](const std::string& profile, const std::string& file) {
        // Without a separator find_last_of gives npos, and adding 1 wraps to 0, so the whole text
        // is taken as the name.
        const std::string_view name = std::string_view(file).substr(file.find_last_of("/\\") + 1);
        std::size_t index = 0;
        // The last slot is not compared: the file was found through one of these names, so when no
        // earlier one fits, it must be the last.
        while (index + 1 < engine->configFiles.size() &&
               !(engine->configFiles[index] && EqualIgnoringCase(name, engine->configFiles[index])))
          ++index;
        // The paths come in search order, so an entry with the same profile and file name lies in
        // an earlier folder and hides this one. The return leaves just the callback.
        for (const Found& f : found)
          if (f.file == index && f.entry.profile == profile) return;  // shadowed
        found.push_back({{dir.name, profile, file, true, game}, index});
      });
    }
    // Needed because a later folder may add a profile or file that belongs between earlier ones:
    // profiles a and b with files 0 and 1 come out as a0, a1, b0, b1.
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
      return a.entry.profile != b.entry.profile ? a.entry.profile < b.entry.profile : a.file < b.file;
    });
    for (Found& f : found) entries.push_back(std::move(f.entry));
    // Moving the entries out leaves the elements in `found`, so its size still tells whether there
    // were any.
    return !found.empty();
  };
  // The file the game would write: in the home folder when there is one.
  const auto missing = [&](const GameDir& dir) {
    // A folder already there keeps its spelling. Otherwise the base folder takes the engine's own
    // name and not `dir.name`, which may be the install folder's spelling.
    std::string where = FindFolder(files, order.front(), dir.name);
    if (where.empty())
      where = Join(order.front(), &dir == &base ? std::string(engine->baseFolder) : dir.name);
    entries.push_back({dir.name, {}, Join(where, engine->configFiles[0]), false, game});
  };
  // The base game gets an entry in any case, so the list is not empty for an engine game with a
  // folder.
  if (!add(base)) missing(base);
  for (const auto& [key, mod] : mods) {
    if (add(mod)) continue;
    // A folder without a configuration file counts as a mod just when it holds a ".pk3" archive;
    // others, such as one for documents, are left out.
    bool archives = false;
    for (const std::string& path : mod.paths) {
      for (const FileEntry& entry : files.List(path)) {
        const std::string_view name = entry.name;
        archives |= name.size() > 4 && EqualIgnoringCase(name.substr(name.size() - 4), ".pk3");
      }
    }
    // With profiles there would be no profile to name for the new file, so just the plain layout
    // gets the entry.
    if (archives && engine->layout == ProfileLayout::Plain) missing(mod);
  }
  return entries;
}

std::optional<EngineConfigEntry> AllOfGameEntry(std::span<const EngineConfigEntry> entries) {
  const auto withFile = std::count_if(entries.begin(), entries.end(), [](const EngineConfigEntry& entry) {
    return entry.exists && !entry.all;
  });
  // With fewer than two files there is nothing to gather under one entry. An "all" entry already
  // in the list is not counted.
  if (withFile < 2) return std::nullopt;
  EngineConfigEntry all;
  all.exists = true;
  // The span is expected to hold one game's entries; it cannot be empty here, as two were counted.
  all.game = entries.front().game;
  all.all = true;
  return all;
}

AllOfGame MembersOfAll(std::span<const EngineConfigEntry> entries, std::size_t all) {
  AllOfGame members;
  // `all` must be a valid index, and the members must stand directly before it. With games A,
  // A-all, B, B, B-all and `all` 4, the walk goes back to 2 and stops at the entry of A.
  std::size_t first = all;
  while (first > 0 && entries[first - 1].game == entries[all].game && !entries[first - 1].all) --first;
  for (std::size_t i = first; i < all; ++i)
    (entries[i].exists ? members.written : members.notYet).push_back(i);
  return members;
}

// With a single folder nothing can be hidden by another place, and missing files are named in that
// folder.
std::vector<EngineConfigEntry> EngineConfigEntries(GameFolder game, const std::string& folder,
                                                   const FileView& files) {
  return EngineConfigEntries(game, EngineFolders{folder, {}}, files);
}

std::vector<std::string> EngineSearchFolders(const EngineConfigEntry& entry,
                                             const std::vector<std::string>& order, const FileView& files) {
  const EngineGame* engine = EngineGameOf(entry.game);
  std::vector<std::string> folders;
  if (!engine) return folders;
  // The name is the outer loop and the place the inner one, so the mod in all places comes before
  // the base game in any: home/osp, install/osp, home/baseq3, install/baseq3. An absent lower
  // folder gives an empty name, skipped below.
  for (const std::string& dir : {entry.mod, std::string(engine->baseFolder),
                                 std::string(engine->lowerFolder ? engine->lowerFolder : "")}) {
    if (dir.empty()) continue;
    for (const std::string& folder : order) {
      const std::string path = FindFolder(files, folder, dir);
      if (path.empty()) continue;
      // When the entry belongs to the base folder itself, that name comes up twice and must be
      // listed once.
      bool seen = false;
      for (const std::string& other : folders) seen |= EqualIgnoringCase(other, AsFolder(path));
      if (!seen) folders.push_back(AsFolder(path));
    }
  }
  return folders;
}

// A game folder without any files yet passes as well, because the time of the folder then stands
// in for theirs.
bool HoldsGameFiles(GameFolder game, const std::string& folder, const FileView& files) {
  return GameFilesTime(game, folder, files).has_value();
}

// Replaces "~", "$NAME" and "${NAME}", or "%NAME%" in the Windows form. The form is an argument,
// so both work on each system. What cannot be resolved stays in the text as typed.
std::string ExpandFolderText(const std::string& text, const std::string& home,
                             const EnvironmentReader& environment, bool windowsForm) {
  const auto value = [&environment](const std::string& name) {
    return environment && !name.empty() ? environment(name) : std::string();
  };
  std::string out;
  std::size_t pos = 0;
  // Just "~" alone or before a separator means the home folder; "~name" is kept as it is.
  if (!windowsForm && !home.empty() && !text.empty() && text[0] == '~' &&
      (text.size() == 1 || IsSeparator(text[1]))) {
    out = home;
    // With the home "/" the text "~/x" would become "//x"; a lone "~" has nothing after it and
    // keeps the separator.
    if (!out.empty() && IsSeparator(out.back()) && text.size() > 1) out.pop_back();
    pos = 1;
  }
  const auto isNameChar = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  };
  while (pos < text.size()) {
    const char c = text[pos];
    if (windowsForm && c == '%') {
      const std::size_t end = text.find('%', pos + 1);
      // Without a closing "%" the name is empty, the lookup gives nothing and the sign is copied
      // as it is.
      const std::string name = end == std::string::npos ? std::string() : text.substr(pos + 1, end - pos - 1);
      const std::string v = value(name);
      // For an unknown name just the "%" is copied and reading goes on behind it, so the closing
      // sign can open the next name: in "%NO%APPDATA%" the second part is still replaced.
      if (!v.empty()) {
        out += v;
        pos = end + 1;
        continue;
      }
    } else if (!windowsForm && c == '$' && pos + 1 < text.size()) {
      // In "$HOME/games" `start` is 1 and `end` becomes 5, giving HOME. A "$" at the very end does
      // not get here and is copied.
      std::size_t start = pos + 1, end = start;
      const bool braced = text[start] == '{';
      if (braced) {
        end = text.find('}', start);
        ++start;
      } else {
        while (end < text.size() && isNameChar(text[end])) ++end;
      }
      // An open "${" without "}" is left as text.
      if (end != std::string::npos) {
        const std::string v = value(text.substr(start, end - start));
        if (!v.empty()) {
          // The value goes straight to the output and is not searched again, so signs inside it
          // are kept and a variable naming itself cannot loop.
          out += v;
          pos = braced ? end + 1 : end;
          continue;
        }
      }
    }
    out += c;
    ++pos;
  }
  return out;
}

}  // namespace vexlor
