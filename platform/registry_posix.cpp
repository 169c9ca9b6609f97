// The machine registry read from the Wine prefix, for players who run the
// Windows games under Wine.
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "platform/ansi_codec.h"
#include "platform/io.h"
#include "platform/letter_case.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/wine_registry.h"

namespace vexlor {
namespace {

// A prefix's "system.reg" is a few megabytes.
constexpr std::uint64_t kMaxRegistrySize = 256u << 20;

// A registry file of a prefix ("system.reg", "user.reg"); nothing when it is
// missing, unreadable or too large.
std::optional<WineRegistry> LoadRegistryFile(const std::string& path) {
  if (!FileExists(path)) return std::nullopt;
  try {
    InputFile file(path);
    // Checked before reading, so that an oversized file never gets loaded into memory.
    if (file.Size() > kMaxRegistrySize) return std::nullopt;
    return WineRegistry(ReadWholeFile(file));
  } catch (const IoError&) {
    // A file that fails to read counts as a missing registry, so look-ups give empty results
    // instead of an IoError.
    return std::nullopt;
  }
}

// Reads and parses the file anew on each call; OpenMachineStringReader exists to avoid that for a
// series of look-ups.
std::optional<WineRegistry> MachineRegistry() {
  const std::string prefix = WinePrefix();
  if (prefix.empty()) return std::nullopt;
  return LoadRegistryFile(prefix + "system.reg");
}

// The 32-bit programs' view first, as the games' installers are 32-bit
// programs and a 64-bit prefix keeps their keys under "Wow6432Node".
std::vector<std::string> KeyViews(const std::string& keyPath) {
  std::string path = keyPath;
  while (!path.empty() && path.front() == '\\') path.erase(0, 1);
  const std::string software = "software\\";
  // The backslash at the end of `software` keeps a key such as "SoftwareX\Sam" out.
  // "\Software\Sam" gives "Software\Wow6432Node\Sam", then "Software\Sam"; a key elsewhere gives
  // just itself.
  if (!StartsWithIgnoringCase(path, software)) return {path};
  return {path.substr(0, software.size()) + "Wow6432Node\\" + path.substr(software.size()), path};
}

// Writes one UTF-16 unit as one to three bytes of UTF-8: U+00E9 becomes C3 A9, and U+20AC becomes
// E2 82 AC. Surrogate pairs are not joined, so a unit must be a whole character.
void AppendUtf8(std::string& out, char16_t unit) {
  if (unit < 0x80) {
    out += static_cast<char>(unit);
  } else if (unit < 0x800) {
    out += static_cast<char>(0xC0 | (unit >> 6));
    out += static_cast<char>(0x80 | (unit & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (unit >> 12));
    out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (unit & 0x3F));
  }
}

// The registry of one Wine prefix, read from its files once.
class WinePrefixView : public RegistryView {
 public:
  // `prefix` must end with "/", because WindowsPathInPrefix appends "dosdevices/" to it directly.
  WinePrefixView(std::string prefix, std::optional<WineRegistry> machine, std::optional<WineRegistry> user)
      : prefix_(std::move(prefix)), machine_(std::move(machine)), user_(std::move(user)) {}

  std::string ReadString(RegistryHive hive, const std::string& keyPath,
                         const std::string& valueName) const override {
    const std::optional<WineRegistry>& registry = hive == RegistryHive::LocalMachine ? machine_ : user_;
    if (!registry) return {};
    // The first view that has the value decides, even if its text is empty.
    for (const std::string& view : KeyViews(keyPath))
      if (const auto text = registry->FindString(view, valueName)) return *text;
    return {};
  }
  std::string NativePath(const std::string& windowsPath) const override {
    return WindowsPathInPrefix(prefix_, windowsPath);
  }
  std::string Description() const override { return "the Wine prefix " + prefix_; }

 private:
  std::string prefix_;
  // Either one may be absent, and look-ups in that hive then give an empty text. OpenRegistryViews
  // makes no view when both are.
  std::optional<WineRegistry> machine_, user_;
};

}  // namespace

// The prefix folder, ending with "/", or empty when it does not exist. A WINEPREFIX that is set
// but names no folder gives empty too; ~/.wine is not tried in its place.
std::string WinePrefix() {
  std::string prefix;
  if (const char* env = std::getenv("WINEPREFIX"); env && env[0] != '\0') {
    prefix = env;
  } else if (const char* home = std::getenv("HOME"); home && home[0] != '\0') {
    prefix = std::string(home) + "/.wine";
  }
  if (prefix.empty() || !FolderExists(prefix)) return {};
  if (prefix.back() != '/') prefix += '/';
  return prefix;
}

// Follows the drive's link to a real folder, turns the rest of the path into UTF-8 with "/"
// separators, and lets ResolveBuiltPath correct the letter case. If that finds no match, the
// joined path is returned as built, so a result that is not empty does not prove the file exists.
std::string WindowsPathInPrefix(const std::string& prefix, const std::string& windowsPath) {
  if (prefix.empty() || windowsPath.size() < 2 || windowsPath[1] != ':') return {};
  // The links are named in lower case, so "C:" has to look for "dosdevices/c:".
  const char letter = FoldAtoZ(windowsPath[0]);
  if (letter < 'a' || letter > 'z') return {};
  const std::string link = prefix + "dosdevices/" + letter + ':';
  char target[PATH_MAX];
  if (!::realpath(link.c_str(), target) || !FolderExists(target)) return {};
  std::string path = target;
  std::string rest;
  for (const char c : windowsPath.substr(2)) {
    // The cast matters for bytes from 0x80 up, which would turn negative where char is signed.
    const char16_t unit = AnsiCharToUnicode(static_cast<unsigned char>(c));
    AppendUtf8(rest, unit == u'\\' ? u'/' : unit);
  }
  // These two steps leave exactly one "/" at the joint. A drive linked to "/" with "/Games" gives
  // "/Games", and one linked to "/d" with "Games" gives "/d/Games".
  if (path.back() != '/' && (rest.empty() || rest.front() != '/')) path += '/';
  if (path.back() == '/' && !rest.empty() && rest.front() == '/') rest.erase(0, 1);
  return ResolveBuiltPath(path + rest);
}

namespace {

std::string FindMachineString(const std::optional<WineRegistry>& registry, const std::string& keyPath,
                              const std::string& valueName) {
  if (!registry) return {};
  for (const std::string& view : KeyViews(keyPath))
    if (const auto text = registry->FindString(view, valueName)) return *text;
  return {};
}

}  // namespace

std::string ReadMachineString(const std::string& keyPath, const std::string& valueName) {
  return FindMachineString(MachineRegistry(), keyPath, valueName);
}

std::function<std::string(const std::string&, const std::string&)> OpenMachineStringReader() {
  struct Loaded {
    // Kept apart from `registry`, so that a missing file is remembered as well and not looked for
    // at every call.
    bool read = false;
    std::optional<WineRegistry> registry;
  };
  // Copies of the returned function share this state, so the file is read once for all of them.
  // Later changes to the file go unseen.
  auto loaded = std::make_shared<Loaded>();
  return [loaded](const std::string& keyPath, const std::string& valueName) {
    if (!loaded->read) {
      loaded->registry = MachineRegistry();
      loaded->read = true;
    }
    return FindMachineString(loaded->registry, keyPath, valueName);
  };
}

std::vector<std::string> ListMachineValueNames(const std::string& keyPath) {
  const auto registry = MachineRegistry();
  if (!registry) return {};
  // The names come from the first view that has the key; the two views are not merged.
  for (const std::string& view : KeyViews(keyPath))
    if (auto names = registry->ValueNames(view)) return std::move(*names);
  return {};
}

std::vector<std::unique_ptr<RegistryView>> OpenRegistryViews(const std::string& home,
                                                             const std::string& winePrefix) {
  std::vector<std::unique_ptr<RegistryView>> views;
  std::vector<std::string> seen;
  // The given prefix comes first, so its view precedes the one of the home folder. An empty `home`
  // is left out, as it would otherwise name "/.wine".
  for (std::string prefix : {winePrefix, home.empty() ? std::string() : home + "/.wine"}) {
    if (prefix.empty() || !FolderExists(prefix)) continue;
    char real[PATH_MAX];
    // Comparing resolved paths makes a link and its target count as one prefix. When resolving
    // fails, the name as written is compared.
    const std::string identity = ::realpath(prefix.c_str(), real) ? std::string(real) : prefix;
    if (std::find(seen.begin(), seen.end(), identity) != seen.end()) continue;
    seen.push_back(identity);
    if (prefix.back() != '/') prefix += '/';
    auto machine = LoadRegistryFile(prefix + "system.reg");
    auto user = LoadRegistryFile(prefix + "user.reg");
    // One readable file of the two is enough for a view.
    if (!machine && !user) continue;
    views.push_back(std::make_unique<WinePrefixView>(prefix, std::move(machine), std::move(user)));
  }
  return views;
}

std::string NativePathFromWindows(const std::string& windowsPath) {
  return WindowsPathInPrefix(WinePrefix(), windowsPath);
}

}  // namespace vexlor
