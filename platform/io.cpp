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
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
  return message;
}

void InputFile::ReadExact(char* buffer, std::size_t count) {
  std::size_t done = 0;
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

void WriteFileAtomically(const std::string& path, std::string_view content) {
  AtomicFileWriter writer(path);
  writer.Write(content);
  writer.Commit();
}

}  // namespace vexlor
