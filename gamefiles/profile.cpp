// Player profile files: the name near the start, every other byte kept.
//
// Layout (little-endian): 4 bytes not interpreted, a 32-bit name length, the
// name's bytes, then the rest of the file (team name, GUID, appearance...),
// which is written back unchanged.
#include <cstdint>
#include <string>

#include "gamefiles/text_lines.h"
#include "gamefiles/unit_files.h"
#include "platform/io.h"

namespace vexlor {
namespace {

constexpr std::uint64_t kHeaderSize = 8;
// The game reads the name's length as a signed 32-bit number and takes any
// name that fits in the file, tags and all: the length is refused only when
// it cannot be a length (its top bit set).
constexpr std::uint32_t kNameLimit = 0x80000000u;
// Real profiles hold a few hundred bytes; a file far beyond that is not one.
constexpr std::uint64_t kSizeLimit = 64u << 20;

std::uint32_t ReadLe32(const char* bytes) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[i]);
  return value;
}

void AppendLe32(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

bool UnitFiles::ReadPlayerFile(const std::string& path, std::string& name) {
  name.clear();
  // Until this read succeeds, what is kept no longer stands for this file's
  // content: a profile that turned missing or short is never written back.
  if (profileSource.path == path) profileSource.ok = false;
  profileRefusal = "there is no file name";
  if (path.empty()) return false;
  // Read access is all a read needs, so a read-only profile still opens.
  InputFile file(path);
  try {
    const FileStamp stamp = file.Stamp();
    const std::uint64_t size = stamp.size;
    if (size <= kHeaderSize) {
      profileRefusal = "the file is too short for a player profile";
      return false;
    }
    if (size > kSizeLimit)
      ThrowIoError("Cannot read " + Quoted(path), "the file is too large for a player profile");

    char header[kHeaderSize];
    file.ReadExact(header, sizeof header);
    ProfileHeader.HeadWord = ReadLe32(header);
    ProfileHeader.NameLength = ReadLe32(header + 4);
    if (ProfileHeader.NameLength >= kNameLimit) {
      profileSource = {path, false, stamp, LinkDestination(path)};
      profileRefusal = "the name length in its header (" + std::to_string(ProfileHeader.NameLength) +
                       ") is not that of a player profile";
      return false;
    }

    // Every size comes from the one look above: a file that grew or shrank
    // since is refused, never read with sizes that do not fit together.
    const std::string what = "Cannot read " + Quoted(path);
    if (ProfileHeader.NameLength > size - kHeaderSize) ThrowIoError(what, "unexpected end of file");
    std::string stored(ProfileHeader.NameLength, '\0');
    file.ReadExact(stored.data(), stored.size());
    std::string tail(static_cast<std::size_t>(size - kHeaderSize - ProfileHeader.NameLength), '\0');
    file.ReadExact(tail.data(), tail.size());
    char more;
    if (file.ReadSome(&more, 1) != 0) ThrowIoError(what, "the file changed while it was read");

    ProfileTail = std::move(tail);
    profileSource = {path, true, stamp, LinkDestination(path)};
    profileRefusal.clear();
    name = std::move(stored);
    return true;
  } catch (const IoError&) {
    // What is kept now does not all come from this file: never write it back there.
    profileSource = {path, false, {}, {}};
    throw;
  }
}

void UnitFiles::CheckPlayerFileWrite(const std::string& path, const std::string& name) const {
  if (path.empty()) ThrowIoError("Cannot write a player profile without a file name", "");
  if (profileSource.path != path)
    ThrowIoError("Cannot write " + Quoted(path), "the player profile read last came from another file");
  if (!profileSource.ok)
    ThrowIoError("Cannot write " + Quoted(path), "the player profile could not be read from it");
  if (name.size() >= kNameLimit) ThrowIoError("Cannot write " + Quoted(path), "the name is too long");
  // The game takes the name as a C string, cut at a NUL byte, and a name is
  // one line wherever the game prints it.
  if (const char* what = LineBreakIn(name))
    ThrowIoError("Cannot write " + Quoted(path), std::string("the name holds ") + what);
  // The reader takes files of up to kSizeLimit bytes.
  if (kHeaderSize + name.size() + ProfileTail.size() > kSizeLimit)
    ThrowIoError("Cannot write " + Quoted(path), "it would be too large for a player profile");
}

bool UnitFiles::WritePlayerFile(const std::string& path, const std::string& name, const BeforeWrite& before) {
  PreparedWrite write = PreparePlayerFileWrite(path, name);
  return CommitAfter(write, before);
}

PreparedWrite UnitFiles::PreparePlayerFileWrite(const std::string& path, const std::string& name) {
  CheckPlayerFileWrite(path, name);
  return PreparedWrite(path, profileSource, [this, name](TextFileWriter& out) {
    ProfileHeader.NameLength = static_cast<std::uint32_t>(name.size());
    std::string header;
    AppendLe32(header, ProfileHeader.HeadWord);
    AppendLe32(header, ProfileHeader.NameLength);
    out << header << name << ProfileTail;
  });
}

}  // namespace vexlor
