// Read-only access to the machine part of the Windows registry
// (HKEY_LOCAL_MACHINE), where the games' installers record their folders.
//
// On Windows this is the system registry. Elsewhere it is the registry of the
// Wine prefix that players run these Windows games in: $WINEPREFIX, else
// ~/.wine (its "system.reg" file). Texts come back as the registry holds them,
// with Windows paths such as "C:\Games\Serious Sam"; NativePathFromWindows()
// turns such a path into a name this system can open.
#pragma once

#include <string>
#include <vector>

namespace vexlor {

// The string value `valueName` of the key `keyPath` under HKEY_LOCAL_MACHINE,
// up to its first NUL; an expandable string is returned unexpanded. A key
// path may begin with "\". Empty when the key or the value is missing, or the
// value is not a string. Never creates or changes a key and never raises.
std::string ReadMachineString(const std::string& keyPath, const std::string& valueName);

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

}  // namespace vexlor
