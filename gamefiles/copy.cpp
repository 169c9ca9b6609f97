// The byte-for-byte copy behind the backup files.
#include <memory>
#include <string>

#include "gamefiles/unit_files.h"
#include "platform/io.h"

namespace vexlor {

PreparedCopy::PreparedCopy(const std::string& source, const std::string& destination)
    : in_(std::make_unique<InputFile>(source)),
      // The copy goes to a temporary file first, so a failed copy leaves an
      // earlier destination as it was; a short write raises an IoError.
      out_(std::make_unique<AtomicFileWriter>(destination)) {
  // No easier to read than its source: a private file gets a private copy.
  out_->KeepAccessOf(*in_);
}

PreparedCopy::PreparedCopy(PreparedCopy&&) noexcept = default;
PreparedCopy& PreparedCopy::operator=(PreparedCopy&&) noexcept = default;
PreparedCopy::~PreparedCopy() = default;

void PreparedCopy::Commit() {
  char block[1024];
  for (std::size_t got; (got = in_->ReadSome(block, sizeof block)) > 0;) out_->Write(block, got);
  out_->Commit();
  out_.reset();
  in_.reset();
}

void CopyBinaryFile(const std::string& source, const std::string& destination) {
  PreparedCopy(source, destination).Commit();
}

}  // namespace vexlor
