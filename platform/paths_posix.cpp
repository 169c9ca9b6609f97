/*
 * Answers questions about folders by asking the file system and the environment afresh on each
 * call; nothing is cached. AppDir and UserConfigDir hand out folders ending with "/", so that a
 * file name can be appended directly. ResolveBuiltPath walks a path part by part and turns to
 * EntryIgnoringCase for a part only when the exact name is absent.
 */
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/io.h"
#include "platform/letter_case.h"
#include "platform/paths.h"

namespace vexlor {
namespace {

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

std::string WithSeparator(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

// The entry of `folder` whose name equals `name` ignoring letter case; the
// first in byte order when several do. Empty when none does.
std::string EntryIgnoringCase(const std::string& folder, const std::string& name) {
  // An empty folder stands for the current one, as it does for the first part of a relative path.
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return {};
  std::vector<std::string> matches;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string entryName = entry->d_name;
    if (EqualIgnoringCase(entryName, name)) matches.push_back(entryName);
  }
  ::closedir(dir);
  if (matches.empty()) return {};
  // readdir promises no order, so taking the smallest name keeps the choice stable: of "Sam.ctl"
  // and "sam.ctl", "Sam.ctl" wins.
  return *std::min_element(matches.begin(), matches.end());
}

}  // namespace

std::string AppDir() {
  std::string buffer(4096, '\0');
  const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  // readlink cuts a long target silently, so a completely filled buffer counts as failure too.
  if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) {
    const int error = LastSystemError();
    ThrowSystemError("Cannot find the program's folder", error);
  }
  buffer.resize(static_cast<std::size_t>(length));
  return buffer.substr(0, buffer.rfind('/') + 1);
}

std::string UserConfigDir() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') return WithSeparator(xdg);  // relative values are to be ignored
  const char* home = std::getenv("HOME");
  if (home && home[0] != '\0') return WithSeparator(home) + ".config/";
  return {};
}

bool FolderExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFolderWritable(const std::string& folder) {
  // Creating an entry in a folder needs both write and search permission.
  return FolderExists(folder.empty() ? "." : folder) &&
         ::access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) == 0;
}

void CreateFolders(const std::string& folder) {
  // Starting at 1 skips a leading "/": "/a/b" gives "/a", then "/a/b" when find returns npos.
  for (std::size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
    const std::string part = folder.substr(0, end);
    // EEXIST is accepted because another process may create the folder after the check; the test
    // after the loop catches a plain file of that name.
    if (!part.empty() && !FolderExists(part) && ::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
      const int error = LastSystemError();
      ThrowSystemError("Cannot create the folder " + Quoted(part), error);
    }
    if (end == std::string::npos) break;
  }
  if (!FolderExists(folder)) ThrowIoError("Cannot create the folder " + Quoted(folder), "Not a directory");
}

std::string ResolveBuiltPath(const std::string& path) {
  if (path.empty() || Exists(path)) return path;
  std::string resolved;
  std::size_t pos = 0;
  while (pos < path.size()) {
    const std::size_t end = std::min(path.find('/', pos), path.size());
    if (end == pos) {  // a separator, kept as written
      resolved += '/';
      ++pos;
      continue;
    }
    const std::string name = path.substr(pos, end - pos);
    if (name != "." && name != ".." && !Exists(resolved + name)) {
      const std::string match = EntryIgnoringCase(resolved, name);
      // One unmatched part gives back the whole path as it came, never a half-resolved mixture.
      if (match.empty()) return path;
      resolved += match;
    } else {
      resolved += name;
    }
    pos = end;
  }
  return resolved;
}

}  // namespace vexlor
