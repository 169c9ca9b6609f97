/*
 * Holds the parts of the file layer built on top of InputFile, AtomicFileWriter and the stamp
 * calls: whole reads and writes, telling how a file changed since it was read, and the wording of
 * errors. It also builds the prefix of temporary file names and parses such names back, so the two
 * must keep the same layout.
 */
#include "platform/io.h"

namespace vexlor {

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

void ThrowIoError(const std::string& what, std::string_view reason) {
  std::string message = what;
  if (!reason.empty()) {
    message += ": ";
    message += reason;
  }
  throw IoError(message);
}

std::string ErrorBoxText(const std::string& message) {
  // The test is on character order: a letter, digit or byte from 0x80 on gets a full stop, while a
  // message ending in "." or in the closing quote of a path stays as it is.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
  return message;
}

void InputFile::ReadExact(char* buffer, std::size_t count) {
  std::size_t done = 0;
  // One read may return less than asked for, so only a read of 0 bytes counts as the end.
  while (done < count) {
    const std::size_t got = ReadSome(buffer + done, count - done);
    if (got == 0) ThrowIoError("Cannot read " + Quoted(path_), "unexpected end of file");
    done += got;
  }
}

std::string ReadWholeFile(const std::string& path) {
  InputFile file(path);
  return ReadWholeFile(file);
}

std::string ReadWholeFile(InputFile& file) {
  std::string content;
  const std::uint64_t size = file.Size();
  // Checked before the cast below, which could cut a 64-bit size short where size_t has 32 bits.
  if (size > content.max_size()) ThrowIoError("Cannot read " + Quoted(file.Path()), "the file is too large");
  content.resize(static_cast<std::size_t>(size));
  std::size_t done = 0;
  while (done < content.size()) {
    const std::size_t got = file.ReadSome(content.data() + done, content.size() - done);
    if (got == 0) break;  // the file shrank while it was read
    done += got;
  }
  content.resize(done);
  // A file that grew while it was read: take the rest as well.
  char buffer[65536];
  for (std::size_t got; (got = file.ReadSome(buffer, sizeof buffer)) > 0;) content.append(buffer, got);
  return content;
}

FileStamp WriteFileAtomically(const std::string& path, std::string_view content) {
  AtomicFileWriter writer(path);
  writer.Write(content);
  writer.Commit();
  return writer.Written();
}

FileChange ChangeSince(const std::string& path, const FileStamp& read, const std::string& readThrough) {
  // No stamp, as for a file that is gone, falls through to Changed.
  const std::optional<FileStamp> now = StampOf(path);
  if (now && *now == read) return FileChange::None;
  // Another file under the name the path led to is a changed file; a link
  // that leads to another name now is not the file read at all.
  if (now && !now->SameFile(read) && IsLink(path) && LinkDestination(path) != readThrough)
    return FileChange::Relinked;
  return FileChange::Changed;
}

std::string TempNamePrefix(std::string_view targetName) {
  // Room for the rest of the name within the 255 bytes a name may have.
  constexpr std::size_t kKept = 200;
  std::string prefix = ".";
  prefix += targetName.substr(0, kKept);
  prefix += ".vexlor-";
  return prefix;
}

bool ParseTempName(std::string_view name, std::string_view prefix, std::uint64_t& pid,
                   std::string_view ending) {
  // <prefix><digits>-<6 letters or digits><ending>
  if (name.substr(0, prefix.size()) != prefix) return false;
  name.remove_prefix(prefix.size());
  std::size_t digits = 0;
  std::uint64_t value = 0;
  while (digits < name.size() && digits < 10 && name[digits] >= '0' && name[digits] <= '9')
    value = value * 10 + static_cast<std::uint64_t>(name[digits++] - '0');
  // The length is compared first, so name[digits] exists when it is read. An eleventh digit fails
  // here, as it stands where "-" must be. `pid` is set only on success.
  if (digits == 0 || name.size() != digits + 1 + 6 + ending.size() || name[digits] != '-') return false;
  for (const char c : name.substr(digits + 1, 6)) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alnum) return false;
  }
  if (name.substr(digits + 7) != ending) return false;
  pid = value;
  return true;
}

bool ParseLeftoverTempName(std::string_view name, std::string_view targetName, std::uint64_t& pid) {
  const std::string prefix = TempNamePrefix(targetName);
  if (ParseTempName(name, prefix, pid)) return true;
  // A longer name that starts with the target's: ".<target name><more>.vexlor-".
  const std::string_view stem = std::string_view(prefix).substr(0, prefix.size() - 8);
  if (name.substr(0, stem.size()) != stem) return false;
  // The last marker counts, since the longer name may itself contain ".vexlor-".
  const std::size_t marker = name.rfind(".vexlor-");
  if (marker == std::string_view::npos || marker <= stem.size()) return false;
  return ParseTempName(name, name.substr(0, marker + 8), pid);
}

std::string NotRestoredNote(const std::string& copy) {
  if (copy.empty()) return "; the file could not be restored and may be damaged";
  return "; the file could not be restored: its earlier content is kept in " + Quoted(copy);
}

std::string InterruptedSaveNote(const std::string& copy, std::string_view reason) {
  std::string note = "a save that was interrupted left its earlier content in " + Quoted(copy) +
                     ", and it could not be put back: ";
  note += reason;
  return note;
}

}  // namespace vexlor
