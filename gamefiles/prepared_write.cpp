// A write prepared by one of the UnitFiles writers.
#include <string>
#include <utility>

#include "gamefiles/text_lines.h"
#include "gamefiles/unit_files.h"
#include "platform/io.h"

namespace vexlor {

// Nothing is emitted yet: emit runs at the first Commit, and kept is held by address, so it must
// outlive this write.
PreparedWrite::PreparedWrite(const std::string& path, KeptSource& kept, Emit emit)
    : path_(path), kept_(&kept), out_(std::make_unique<TextFileWriter>(path)), emit_(std::move(emit)) {}

PreparedWrite::PreparedWrite(PreparedWrite&&) noexcept = default;
PreparedWrite& PreparedWrite::operator=(PreparedWrite&&) noexcept = default;
PreparedWrite::~PreparedWrite() = default;

bool PreparedWrite::Changed() {
  // Commit replaces the file only while it still matches this look, so Changed has to run before
  // each try.
  look_ = StampOf(path_);
  if (look_ == kept_->stamp) return false;
  if (ChangeSince(path_, kept_->stamp, kept_->through) == FileChange::Relinked)
    ThrowIoError("Cannot write " + Quoted(path_),
                 "it has been replaced by a link to another file since it was read");
  return true;
}

bool PreparedWrite::Commit() {
  // A refused try leaves the content in out_, so a retry must not emit it twice.
  if (!emitted_) emit_(*out_);
  emitted_ = true;
  AtomicFileWriter& file = out_->Finish();
  if (!file.CommitIf(look_)) return false;
  // Without the new stamp, the next save would take this write for a foreign change.
  kept_->stamp = file.Written();
  kept_->through = LinkDestination(path_);
  out_.reset();
  return true;
}

void PreparedWrite::PutBack(std::string_view content, bool asRead) {
  const FileStamp written = WriteFileAtomically(path_, content);
  // With asRead false, the kept parts differ from the content put back, so they lose their stamp.
  kept_->stamp = asRead ? written : FileStamp{};
}

bool UnitFiles::CommitAfter(PreparedWrite& write, const BeforeWrite& before) {
  // Asked again when the file changes after the step ran.
  do {
    const bool changed = write.Changed();
    // With no step to ask, a changed file is refused, not overwritten.
    if (!before) {
      if (changed) ThrowIoError("Cannot write " + Quoted(write.Path()), "it has changed since it was read");
    } else if (!before(write.Path(), changed)) {
      return false;
    }
  } while (!write.Commit());
  return true;
}

}  // namespace vexlor
