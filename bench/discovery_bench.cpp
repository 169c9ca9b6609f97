// Game discovery in a home of 10,000 files: the games where the Linux ports,
// ioquake3, iortcw and Steam keep them, among the clutter of a used home
// (documents, caches, other programs' data, Flatpak apps and a Steam library
// with many other games), and with a Wine prefix of a used size. The start-up
// budget for discovery is 50 ms.
//
// And a Steam library gone wrong: 1,000 or 50,000 app manifests that name a
// known game whose folder is missing, beside 10,000 folders of other games.
// The search must stay linear in the files it looks at and end well within
// its time limit (kGameSearchTimeLimit).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "discovery/discovery.h"

namespace {

namespace fs = std::filesystem;

constexpr int kHomeFiles = 10000;

void Put(const fs::path& file, const std::string& text = "x") {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

std::string Manifest(int id, const std::string& name, const std::string& dir) {
  return "\"AppState\"\n{\n\t\"appid\"\t\t\"" + std::to_string(id) +
         "\"\n\t\"Universe\"\t\t\"1\"\n\t\"name\"\t\t\"" + name +
         "\"\n\t\"StateFlags\"\t\t\"4\"\n\t\"installdir\"\t\t\"" + dir +
         "\"\n\t\"SizeOnDisk\"\t\t\"123456789\"\n\t\"UserConfig\"\n\t{\n\t\t\"language\"\t\t\"english\"\n\t}"
         "\n}\n";
}

// The home, made once: `withGames` puts the five games in it.
class Home {
 public:
  explicit Home(bool withGames) {
    root_ = fs::temp_directory_path() / ("vexlor-bench-home-" + std::to_string(std::random_device()()));
    int files = 0;
    const auto put = [&](const fs::path& file, const std::string& text = "x") {
      Put(root_ / file, text);
      ++files;
    };
    const fs::path steam = ".local/share/Steam/steamapps";
    put(steam / "libraryfolders.vdf", "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" +
                                          (root_ / ".local/share/Steam").string() + "\"\n\t}\n}\n");
    for (int app = 0; app < 300; ++app) {  // other games, each with a few files
      const std::string dir = "Game " + std::to_string(app);
      put(steam / ("appmanifest_" + std::to_string(500000 + app) + ".acf"), Manifest(500000 + app, dir, dir));
      for (int f = 0; f < 5; ++f) put(steam / "common" / dir / ("data" + std::to_string(f) + ".pak"));
    }
    if (withGames) {
      put(steam / "appmanifest_2200.acf", Manifest(2200, "Quake III Arena", "Quake 3 Arena"));
      put(steam / "common/Quake 3 Arena/baseq3/q3config.cfg");
      put(steam / "common/Quake 3 Arena/missionpack/q3config.cfg");
      put(steam / "appmanifest_9010.acf", Manifest(9010, "Return to Castle Wolfenstein", "RTCW"));
      put(steam / "common/RTCW/main/wolfconfig_mp.cfg");
      for (int p = 0; p < 8; ++p) {
        put(".local/share/Serious-Engine/serioussam/Players/Player" + std::to_string(p) + ".plr");
        put(".local/share/Serious-Engine/serioussamse/Controls/Controls" + std::to_string(p) + ".ctl");
      }
      put(".q3a/baseq3/q3config.cfg");
      put(".wolf/main/wolfconfig_mp.cfg");
    }
    for (int app = 0; app < 30; ++app)
      for (int f = 0; f < 10; ++f)
        put(".var/app/org.example.App" + std::to_string(app) + "/data/file" + std::to_string(f));
    // The rest: documents in folders, caches and loose files in the home.
    for (int i = 0; files < kHomeFiles; ++i) {
      switch (i % 4) {
        case 0: put("Documents/folder" + std::to_string(i % 97) + "/doc" + std::to_string(i) + ".txt"); break;
        case 1: put(".cache/app" + std::to_string(i % 31) + "/entry" + std::to_string(i)); break;
        case 2: put(".local/share/other" + std::to_string(i % 13) + "/item" + std::to_string(i)); break;
        default: put("loose" + std::to_string(i) + ".txt"); break;
      }
    }
  }
  ~Home() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  std::string Path() const { return root_.string(); }

 private:
  fs::path root_;
};

// A Wine prefix in the home with a machine registry of 5 MB (a used prefix's
// size) and a user registry of 1 MB, neither naming a game.
void AddWinePrefix(const std::string& home) {
  const auto registry = [](const char* root, std::size_t size) {
    std::string text = std::string("WINE REGISTRY Version 2\n;; All keys relative to \\\\") + root + "\n\n";
    for (int i = 0; text.size() < size; ++i)
      text += "[Software\\\\Classes\\\\CLSID\\\\{" + std::to_string(i) +
              "}] 1700000000\n#time=1d9a2b3c4d5e6f7\n@=\"Component " + std::to_string(i) +
              "\"\n\"ThreadingModel\"=\"Both\"\n\n";
    return text;
  };
  const fs::path prefix = fs::path(home) / ".wine";
  Put(prefix / "system.reg", registry("Machine", 5u << 20));
  Put(prefix / "user.reg", registry("User\\\\S-1-5-21-0-0-0-1000", 1u << 20));
  fs::create_directories(prefix / "drive_c");
  fs::create_directories(prefix / "dosdevices");
  std::error_code ignored;
  fs::create_directory_symlink("../drive_c", prefix / "dosdevices/c:", ignored);
}

void Discover(benchmark::State& state, bool withGames, bool withWine = false) {
  static Home with(true), without(false);
  const Home& home = withGames ? with : without;
  if (withWine) {
    static const bool made = (AddWinePrefix(without.Path()), true);
    benchmark::DoNotOptimize(made);
  }
  vexlor::DiscoveryInput input;
  input.home = home.Path();
  input.environment = [](const std::string&) { return std::string(); };
  // The registries are opened at each start too.
  std::vector<std::unique_ptr<vexlor::RegistryView>> registries;
  std::size_t found = 0;
  for (auto _ : state) {
    registries = vexlor::OpenRegistryViews(home.Path(), "");
    input.registries.clear();
    for (const auto& registry : registries) input.registries.push_back(registry.get());
    const vexlor::FoundGames games = vexlor::FindGames(input);
    found = 0;
    for (const auto& game : games) found += game.has_value();
    benchmark::DoNotOptimize(found);
  }
  state.counters["games_found"] = double(found);
}

// A home whose only Steam library holds `manifests` manifests of Quake III
// Arena, each naming an install folder that does not exist, and `folders`
// folders of other games in "steamapps/common".
class BrokenLibraryHome {
 public:
  BrokenLibraryHome(int manifests, int folders) {
    root_ = fs::temp_directory_path() / ("vexlor-bench-library-" + std::to_string(std::random_device()()));
    const fs::path steamapps = root_ / ".local/share/Steam/steamapps";
    for (int i = 0; i < folders; ++i)
      fs::create_directories(steamapps / "common" / ("Other " + std::to_string(i)));
    for (int i = 0; i < manifests; ++i)
      Put(steamapps / ("appmanifest_" + std::to_string(1000000 + i) + ".acf"),
          Manifest(2200, "Quake III Arena", "Missing " + std::to_string(i)));
  }
  ~BrokenLibraryHome() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  std::string Path() const { return root_.string(); }

 private:
  fs::path root_;
};

void DiscoverBrokenLibrary(benchmark::State& state, int manifests) {
  const BrokenLibraryHome home(manifests, 10000);
  vexlor::DiscoveryInput input;
  input.home = home.Path();
  input.environment = [](const std::string&) { return std::string(); };
  std::size_t found = 0;
  for (auto _ : state) {
    const vexlor::FoundGames games = vexlor::FindGames(input);
    found = 0;
    for (const auto& game : games) found += game.has_value();
    benchmark::DoNotOptimize(found);
  }
  state.counters["games_found"] = double(found);
}

void BM_DiscoverySteamLibraryOf1000MissingGamesAnd10000Folders(benchmark::State& state) {
  DiscoverBrokenLibrary(state, 1000);
}
void BM_DiscoverySteamLibraryOf50000MissingGamesAnd10000Folders(benchmark::State& state) {
  DiscoverBrokenLibrary(state, 50000);
}

void BM_DiscoveryHomeOf10000FilesWithTheGames(benchmark::State& state) { Discover(state, true); }
void BM_DiscoveryHomeOf10000FilesWithoutGames(benchmark::State& state) { Discover(state, false); }
// Run last: it adds the prefix to the home without games.
void BM_DiscoveryHomeOf10000FilesAndAWinePrefix(benchmark::State& state) { Discover(state, false, true); }

BENCHMARK(BM_DiscoveryHomeOf10000FilesWithTheGames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DiscoveryHomeOf10000FilesWithoutGames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DiscoveryHomeOf10000FilesAndAWinePrefix)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DiscoverySteamLibraryOf1000MissingGamesAnd10000Folders)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DiscoverySteamLibraryOf50000MissingGamesAnd10000Folders)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
