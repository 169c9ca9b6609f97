// Read-only access to the machine part of the Windows registry
// (HKEY_LOCAL_MACHINE), where the games' installers record their folders.
//
// On Windows this is the system registry. Elsewhere it is the registry of the
// Wine prefix that players run these Windows games in: $WINEPREFIX, else
// ~/.wine (its "system.reg" file). Texts come back as the registry holds them,
// with Windows paths such as "C:\Games\Serious Sam"; NativePathFromWindows()
// turns such a path into a name this system can open.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vexlor {

// The string value `valueName` of the key `keyPath` under HKEY_LOCAL_MACHINE,
// up to its first NUL; an expandable string is returned unexpanded. A key
// path may begin with "\". Empty when the key or the value is missing, or the
// value is not a string. Never creates or changes a key and never raises.
std::string ReadMachineString(const std::string& keyPath, const std::string& valueName);

// ReadMachineString for several look-ups in a row: elsewhere than on Windows
// the prefix's "system.reg" is read at the reader's first look-up and kept
// for the ones after it.
std::function<std::string(const std::string&, const std::string&)> OpenMachineStringReader();

// The names of the values of a key under HKEY_LOCAL_MACHINE, in the order the
// registry lists them; empty when the key is missing.
std::vector<std::string> ListMachineValueNames(const std::string& keyPath);

// A Windows path ("C:\Games\Sam\") as a path of this system. On Windows the
// path is returned unchanged. Elsewhere the drive letter is looked up among
// the drive links of the Wine prefix ("dosdevices/c:"), the backslashes become
// "/" and the folders are matched ignoring letter case as Windows does; the
// result is empty when the prefix has no such drive or the path has no drive
// letter.
std::string NativePathFromWindows(const std::string& windowsPath);

// The two parts of the registry the program reads.
enum class RegistryHive { LocalMachine, CurrentUser };

// One registry, read only: the system's own on Windows, or a Wine prefix's
// elsewhere. Game discovery asks it for the games' and Steam's folders.
class RegistryView {
 public:
  virtual ~RegistryView() = default;
  // The string value as ReadMachineString reads one, from either hive; a
  // key under "Software" is looked up in the 32-bit programs' view first.
  virtual std::string ReadString(RegistryHive hive, const std::string& keyPath,
                                 const std::string& valueName) const = 0;
  // A Windows path as a path of this system; empty when it names nothing here.
  virtual std::string NativePath(const std::string& windowsPath) const = 0;
  // Where the values come from, as the player reads it: "the registry" or
  // "the Wine prefix /home/sam/.wine".
  virtual std::string Description() const = 0;
};

// The registries of this user. On Windows the system registry. Elsewhere one
// view per Wine prefix: `winePrefix` (the value of WINEPREFIX, may be empty)
// and `home`/.wine, each once, when it exists and holds a registry.
std::vector<std::unique_ptr<RegistryView>> OpenRegistryViews(const std::string& home,
                                                             const std::string& winePrefix);

}  // namespace vexlor
