#include "discovery/discovery.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string_view>

#include "discovery/key_values.h"
#include "platform/letter_case.h"
#include "platform/paths.h"

namespace vexlor {
namespace {

// Steam's lists are a few kilobytes; anything far larger is not one.
constexpr std::size_t kMaxSteamFileSize = 1u << 20;

using PathMapper = std::function<std::string(const std::string&)>;

bool IsSeparator(char c) { return c == '/' || c == kPathSeparator; }

std::string Join(const std::string& folder, std::string_view name) {
  if (folder.empty() || IsSeparator(folder.back())) return folder + std::string(name);
  return folder + kPathSeparator + std::string(name);
}

std::string AsFolder(std::string path) {
  if (!path.empty() && !IsSeparator(path.back())) path += kPathSeparator;
  return path;
}

// The entry of `folder` called `name` in any letter case, with its folder;
// empty when there is none. The exact name is tried first.
std::string FindEntry(const FileView& files, const std::string& folder, std::string_view name) {
  const std::string exact = Join(folder, name);
  if (files.ModifiedTime(exact)) return exact;
  for (const FileEntry& entry : files.List(folder))
    if (EqualIgnoringCase(entry.name, name)) return Join(folder, entry.name);
  return {};
}

std::string FindFolder(const FileView& files, const std::string& folder, std::string_view name) {
  std::string path = FindEntry(files, folder, name);
  return !path.empty() && files.IsFolder(path) ? path : std::string();
}

// What a game's folder must hold.
struct GameFiles {
  std::array<const char*, 2> folders;  // either of these (null: none)
  const char* configFile;              // in that folder, or null
};
constexpr std::array<GameFiles, kGameFolderCount> kGameFiles = {{
    {{"Players", "Controls"}, nullptr},
    {{"Players", "Controls"}, nullptr},
    {{"baseq3", nullptr}, "q3config.cfg"},
    {{"missionpack", nullptr}, "q3config.cfg"},
    {{"main", nullptr}, "wolfconfig_mp.cfg"},
}};

// When the game's files last changed; nothing when the folder does not hold
// them. For Serious Sam the profiles and controls files count, for the
// engine games the configuration file; the folders themselves only when
// they hold no such file yet.
std::optional<std::int64_t> GameFilesTime(GameFolder game, const std::string& folder, const FileView& files) {
  const GameFiles& need = kGameFiles[static_cast<std::size_t>(game)];
  std::optional<std::int64_t> newestFile, newestFolder;
  const auto take = [](std::optional<std::int64_t>& newest, std::optional<std::int64_t> time) {
    if (time && (!newest || *time > *newest)) newest = time;
  };
  for (const char* name : need.folders) {
    if (!name) continue;
    const std::string sub = FindFolder(files, folder, name);
    if (sub.empty()) continue;
    take(newestFolder, files.ModifiedTime(sub));
    if (need.configFile) {
      const std::string config = FindEntry(files, sub, need.configFile);
      if (!config.empty()) take(newestFile, files.ModifiedTime(config));
    } else {
      for (const FileEntry& entry : files.List(sub))
        if (!entry.folder) take(newestFile, files.ModifiedTime(Join(sub, entry.name)));
    }
  }
  return newestFile ? newestFile : newestFolder;
}

// A Steam app of one of the games: its id, its name in the store and the
// games whose files its folder holds.
struct SteamApp {
  const char* id;
  const char* name;
  std::array<bool, kGameFolderCount> games;
};
constexpr std::array<SteamApp, 6> kSteamApps = {{
    {"41050", "Serious Sam Classic: The First Encounter", {true, false, false, false, false}},
    {"41060", "Serious Sam Classic: The Second Encounter", {false, true, false, false, false}},
    {"227780", "Serious Sam Classics: Revolution", {true, true, false, false, false}},
    {"2200", "Quake III Arena", {false, false, true, true, false}},
    {"2350", "Quake III: Team Arena", {false, false, false, true, false}},
    {"9010", "Return to Castle Wolfenstein", {false, false, false, false, true}},
}};

const SteamApp* FindSteamApp(const std::string& id, const std::string& name) {
  for (const SteamApp& app : kSteamApps)
    if ((!id.empty() && id == app.id) || (!name.empty() && EqualIgnoringCase(name, app.name))) return &app;
  return nullptr;
}

// A folder name taken from a manifest: one plain name, never a path.
bool IsPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string::npos;
}

// A library's "steamapps/common", listed once: however many manifests name
// a folder in it, the folder is read once, not once per manifest.
struct CommonFolder {
  CommonFolder(const FileView& files, std::string folder) : path(std::move(folder)) {
    if (path.empty()) return;
    for (FileEntry& entry : files.List(path))
      byFoldedName.emplace(LowerAtoZ(entry.name), std::move(entry.name));
  }
  // The folder of that name in any letter case (the exact name first);
  // empty when there is none.
  std::string Find(const FileView& files, const std::string& name) const {
    std::string found = Join(path, name);
    if (!files.ModifiedTime(found)) {
      const auto it = byFoldedName.find(LowerAtoZ(name));
      if (it == byFoldedName.end()) return {};
      found = Join(path, it->second);
    }
    return files.IsFolder(found) ? found : std::string();
  }
  std::string path;
  std::map<std::string, std::string> byFoldedName;  // the first entry of each folded name
};

class Search {
 public:
  Search(const DiscoveryInput& input, const GameSet& wanted)
      : input_(input), files_(input.files ? *input.files : RealFiles()), wanted_(wanted) {}

  GameSearchResult Run() {
    const std::string& home = input_.home;
    std::vector<std::string> dataHomes, configHomes;
    if (const std::string xdg = Variable("XDG_DATA_HOME"); IsAbsolute(xdg)) dataHomes.push_back(xdg);
    if (const std::string xdg = Variable("XDG_CONFIG_HOME"); IsAbsolute(xdg)) configHomes.push_back(xdg);
    if (!home.empty()) {
      dataHomes.push_back(Join(home, ".local/share"));
      configHomes.push_back(Join(home, ".config"));
    }
    if (!home.empty() || !dataHomes.empty()) PortHomes(home, dataHomes, configHomes, "");
    for (const std::string& root : LinuxSteamRoots(home, dataHomes)) SteamRoot(root, nullptr, "");
    if (!home.empty()) FlatpakHomes(Join(home, ".var/app"));
    WindowsEngineHomes();
    for (const RegistryView* registry : input_.registries)
      if (registry) Registry(*registry);
    return {Result(), !Stopped()};
  }

 private:
  struct Candidate {
    std::string folder, origin;
    std::int64_t time;
  };

  // True once the caller asked the search to stop; every step looks first.
  bool Stopped() {
    if (!stopped_ && input_.stop && input_.stop()) stopped_ = true;
    return stopped_;
  }

  std::string Variable(const std::string& name) const {
    return input_.environment ? input_.environment(name) : std::string();
  }
  static bool IsAbsolute(const std::string& path) {
    return !path.empty() && (IsSeparator(path[0]) || (path.size() > 1 && path[1] == ':'));
  }

  void Consider(GameFolder game, const std::string& folder, const std::string& origin) {
    const std::size_t index = static_cast<std::size_t>(game);
    if (!wanted_[index] || folder.empty() || Stopped()) return;
    if (!seen_[index].insert(files_.Identity(folder)).second) return;
    if (const auto time = GameFilesTime(game, folder, files_))
      candidates_[index].push_back({AsFolder(folder), origin, *time});
  }

  // The user folders of the Linux ports under one home (the user's, or a
  // Flatpak app's); `suffix` is added to each origin.
  void PortHomes(const std::string& home, const std::vector<std::string>& dataHomes,
                 const std::vector<std::string>& configHomes, const std::string& suffix) {
    const std::string port = "the Serious Sam Linux port's user folder" + suffix;
    for (const std::string& data : dataHomes) {
      for (const char* engine : {"Serious-Engine", "Serious Engine"}) {
        const std::string base = Join(data, engine);
        if (Stopped() || !files_.IsFolder(base)) continue;
        Consider(GameFolder::FirstEncounter, Join(base, "serioussam"), port);
        Consider(GameFolder::FirstEncounter, Join(base, "serioussamfe"), port);
        Consider(GameFolder::SecondEncounter, Join(base, "serioussamse"), port);
      }
    }
    if (!home.empty()) {
      const std::string q3a = Join(home, ".q3a");
      Consider(GameFolder::Q3A, q3a, "ioquake3's home folder" + suffix);
      Consider(GameFolder::Q3TA, q3a, "ioquake3's home folder" + suffix);
      Consider(GameFolder::RtCW, Join(home, ".wolf"), "iortcw's home folder" + suffix);
    }
    for (const std::string& config : configHomes) {
      const std::string quake3 = Join(config, "Quake3");
      Consider(GameFolder::Q3A, quake3, "ioquake3's configuration folder" + suffix);
      Consider(GameFolder::Q3TA, quake3, "ioquake3's configuration folder" + suffix);
    }
    for (const std::string& data : dataHomes)  // iortcw built for the XDG folders
      Consider(GameFolder::RtCW, Join(data, "iortcw"), "iortcw's data folder" + suffix);
  }

  // ioquake3 and iortcw on Windows keep the players' files in the user's
  // application data folder.
  void WindowsEngineHomes() {
    const std::string appData = Variable("APPDATA");
    if (!IsAbsolute(appData)) return;
    const std::string quake3 = Join(appData, "Quake3");
    Consider(GameFolder::Q3A, quake3, "ioquake3's folder in the application data");
    Consider(GameFolder::Q3TA, quake3, "ioquake3's folder in the application data");
    Consider(GameFolder::RtCW, Join(appData, "RTCW"), "iortcw's folder in the application data");
  }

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
      const InstallerRecord& record = InstallerRecordOf(game);
      const std::string folder = FolderFromInstallerValue(
          game, registry.ReadString(RegistryHive::LocalMachine, record.key, record.value));
      if (!folder.empty()) Consider(game, registry.NativePath(folder), "the installer's entry" + where);
    }
    const PathMapper map = [&registry](const std::string& path) { return registry.NativePath(path); };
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
    if (!FirstTime(steamRoots_, root)) return;
    std::vector<std::string> libraries = {root};
    const std::string steamapps = FindFolder(files_, root, "steamapps");
    const std::string listPath =
        steamapps.empty() ? std::string() : FindEntry(files_, steamapps, "libraryfolders.vdf");
    if (const auto text = listPath.empty() ? std::nullopt : files_.Read(listPath, kMaxSteamFileSize)) {
      const KeyValue list = ParseKeyValues(*text);
      if (const KeyValue* folders = list.Find("libraryfolders"); folders && folders->block) {
        for (const KeyValue& entry : folders->children) {
          const std::string path = entry.block ? entry.Text("path") : IsNumber(entry.key) ? entry.value : "";
          if (!path.empty()) libraries.push_back(map ? map(path) : path);
        }
      }
    }
    for (const std::string& library : libraries) Library(library, suffix);
  }

  static bool IsNumber(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
  }

  void Library(const std::string& library, const std::string& suffix) {
    if (library.empty() || Stopped() || !FirstTime(libraries_, library)) return;
    const std::string steamapps = FindFolder(files_, library, "steamapps");
    if (steamapps.empty()) return;
    std::optional<CommonFolder> common;
    for (const FileEntry& entry : files_.List(steamapps)) {
      if (Stopped()) return;
      if (entry.folder || !StartsWithIgnoringCase(entry.name, "appmanifest_") || entry.name.size() < 17 ||
          !EqualIgnoringCase(std::string_view(entry.name).substr(entry.name.size() - 4), ".acf"))
        continue;
      const auto text = files_.Read(Join(steamapps, entry.name), kMaxSteamFileSize);
      if (!text) continue;
      const KeyValue manifest = ParseKeyValues(*text);
      const KeyValue* state = manifest.Find("AppState");
      if (!state || !state->block) continue;
      const SteamApp* app = FindSteamApp(state->Text("appid"), state->Text("name"));
      const std::string installDir = state->Text("installdir");
      if (!app || !IsPlainName(installDir)) continue;
      if (!common) common.emplace(files_, FindFolder(files_, steamapps, "common"));
      if (common->path.empty()) return;
      const std::string folder = common->Find(files_, installDir);
      if (folder.empty()) continue;
      const std::string origin = "the Steam library " + library + " (" + app->name + ")" + suffix;
      for (std::size_t i = 0; i < kGameFolderCount; ++i)
        if (app->games[i]) Consider(static_cast<GameFolder>(i), folder, origin);
    }
  }

  bool FirstTime(std::set<std::string>& seen, const std::string& path) {
    return seen.insert(files_.Identity(path)).second;
  }

  FoundGames Result() const {
    FoundGames found;
    for (std::size_t i = 0; i < kGameFolderCount; ++i) {
      const Candidate* best = nullptr;
      for (const Candidate& c : candidates_[i])
        if (!best || c.time > best->time) best = &c;
      if (best) found[i] = FoundFolder{best->folder, best->origin};
    }
    return found;
  }

  const DiscoveryInput& input_;
  const FileView& files_;
  GameSet wanted_;
  std::array<std::vector<Candidate>, kGameFolderCount> candidates_;
  std::array<std::set<std::string>, kGameFolderCount> seen_;
  std::set<std::string> steamRoots_, libraries_;
  bool stopped_ = false;
};

}  // namespace

EnvironmentReader ProcessEnvironment() {
  return [](const std::string& name) {
    const char* value = std::getenv(name.c_str());
    return value ? std::string(value) : std::string();
  };
}

std::string HomeFolder(const EnvironmentReader& environment) {
  if (!environment) return {};
  std::string home = environment("HOME");
#ifdef _WIN32
  if (home.empty()) home = environment("USERPROFILE");
#endif
  return home;
}

GameSearchResult SearchGames(const DiscoveryInput& input, const GameSet& wanted) {
  bool any = false;
  for (const bool w : wanted) any = any || w;
  if (!any) return {};
  return Search(input, wanted).Run();
}

FoundGames FindGames(const DiscoveryInput& input, const GameSet& wanted) {
  return SearchGames(input, wanted).found;
}

EnvironmentReader DiscoveryEnvironment(const EnvironmentReader& environment) {
  std::map<std::string, std::string> values;
  if (environment)
    for (const char* name : kDiscoveryVariables) values[name] = environment(name);
  return [values = std::move(values)](const std::string& name) {
    const auto it = values.find(name);
    return it == values.end() ? std::string() : it->second;
  };
}

bool HoldsGameFiles(GameFolder game, const std::string& folder, const FileView& files) {
  return GameFilesTime(game, folder, files).has_value();
}

std::string ExpandFolderText(const std::string& text, const std::string& home,
                             const EnvironmentReader& environment, bool windowsForm) {
  const auto value = [&environment](const std::string& name) {
    return environment && !name.empty() ? environment(name) : std::string();
  };
  std::string out;
  std::size_t pos = 0;
  if (!windowsForm && !home.empty() && !text.empty() && text[0] == '~' &&
      (text.size() == 1 || IsSeparator(text[1]))) {
    out = home;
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
      const std::string name = end == std::string::npos ? std::string() : text.substr(pos + 1, end - pos - 1);
      const std::string v = value(name);
      if (!v.empty()) {
        out += v;
        pos = end + 1;
        continue;
      }
    } else if (!windowsForm && c == '$' && pos + 1 < text.size()) {
      std::size_t start = pos + 1, end = start;
      const bool braced = text[start] == '{';
      if (braced) {
        end = text.find('}', start);
        ++start;
      } else {
        while (end < text.size() && isNameChar(text[end])) ++end;
      }
      if (end != std::string::npos) {
        const std::string v = value(text.substr(start, end - start));
        if (!v.empty()) {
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
