// Folders and file names on this system: the program's folder, the per-user
// settings folder, and the lookup of file names the program builds itself on
// file systems where letter case matters.
#pragma once

#include <string>

namespace vexlor {

// The separator of folder names in paths: "\" on Windows, "/" elsewhere.
// Game folders and appDir end with it.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// The folder of the running program file, ending with kPathSeparator.
// Raises IoError when the system cannot tell it.
std::string AppDir();

// The per-user folder for application settings, ending with kPathSeparator:
// $XDG_CONFIG_HOME (else ~/.config) on Linux, %APPDATA% on Windows. Empty
// when the system names none.
std::string UserConfigDir();

// True when a folder of that name exists.
bool FolderExists(const std::string& path);

// True when new files can be created in the folder.
bool IsFolderWritable(const std::string& folder);

// Creates the folder and every missing parent. Raises IoError on failure.
void CreateFolders(const std::string& folder);

// The file name to use for a name the program builds itself (a player
// profile, a controls file, an engine config file). When the name exists as
// it is, it is returned unchanged; otherwise each part of the path is looked
// up ignoring the letter case of A to Z, so "Controls/controls0.ctl" finds
// "Controls/Controls0.ctl" where letter case matters. When no match exists
// the name is returned unchanged. On Windows, whose file names ignore case
// already, the name is always returned unchanged.
std::string ResolveBuiltPath(const std::string& path);

}  // namespace vexlor
