// The machine registry read from the Wine prefix, for players who run the
// Windows games under Wine.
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

std::optional<WineRegistry> MachineRegistry() {
  const std::string prefix = WinePrefix();
  if (prefix.empty()) return std::nullopt;
  const std::string path = prefix + "system.reg";
  if (!FileExists(path)) return std::nullopt;
  try {
    InputFile file(path);
    if (file.Size() > kMaxRegistrySize) return std::nullopt;
    return WineRegistry(ReadWholeFile(file));
  } catch (const IoError&) {
    return std::nullopt;
  }
}

// The 32-bit programs' view first, as the games' installers are 32-bit
// programs and a 64-bit prefix keeps their keys under "Wow6432Node".
std::vector<std::string> KeyViews(const std::string& keyPath) {
  std::string path = keyPath;
  while (!path.empty() && path.front() == '\\') path.erase(0, 1);
  const std::string software = "software\\";
  if (!StartsWithIgnoringCase(path, software)) return {path};
  return {path.substr(0, software.size()) + "Wow6432Node\\" + path.substr(software.size()), path};
}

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

}  // namespace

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

std::string WindowsPathInPrefix(const std::string& prefix, const std::string& windowsPath) {
  if (prefix.empty() || windowsPath.size() < 2 || windowsPath[1] != ':') return {};
  const char letter = FoldAtoZ(windowsPath[0]);
  if (letter < 'a' || letter > 'z') return {};
  const std::string link = prefix + "dosdevices/" + letter + ':';
  char target[PATH_MAX];
  if (!::realpath(link.c_str(), target) || !FolderExists(target)) return {};
  std::string path = target;
  std::string rest;
  for (const char c : windowsPath.substr(2)) {
    const char16_t unit = AnsiCharToUnicode(static_cast<unsigned char>(c));
    AppendUtf8(rest, unit == u'\\' ? u'/' : unit);
  }
  if (path.back() != '/' && (rest.empty() || rest.front() != '/')) path += '/';
  if (path.back() == '/' && !rest.empty() && rest.front() == '/') rest.erase(0, 1);
  return ResolveBuiltPath(path + rest);
}

std::string ReadMachineString(const std::string& keyPath, const std::string& valueName) {
  const auto registry = MachineRegistry();
  if (!registry) return {};
  for (const std::string& view : KeyViews(keyPath))
    if (const auto text = registry->FindString(view, valueName)) return *text;
  return {};
}

std::vector<std::string> ListMachineValueNames(const std::string& keyPath) {
  const auto registry = MachineRegistry();
  if (!registry) return {};
  for (const std::string& view : KeyViews(keyPath))
    if (auto names = registry->ValueNames(view)) return std::move(*names);
  return {};
}

std::string NativePathFromWindows(const std::string& windowsPath) {
  return WindowsPathInPrefix(WinePrefix(), windowsPath);
}

}  // namespace vexlor
