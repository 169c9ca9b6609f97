// The byte-for-byte copy behind the backup files.
#include <string>

#include "gamefiles/unit_files.h"
#include "platform/io.h"

namespace vexlor {

void CopyBinaryFile(const std::string& source, const std::string& destination) {
  InputFile in(source);
  // The copy goes to a temporary file first, so a failed copy leaves an
  // earlier destination as it was; a short write raises an IoError.
  AtomicFileWriter out(destination);
  char block[1024];
  for (std::size_t got; (got = in.ReadSome(block, sizeof block)) > 0;) out.Write(block, got);
  out.Commit();
}

}  // namespace vexlor
