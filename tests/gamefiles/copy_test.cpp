/*
 * Checks that CopyBinaryFile makes a backup equal to its source byte for byte, and that in the
 * failing cases here it throws IoError and leaves an earlier backup unchanged. Each test builds
 * its files in its own ScratchDir, copies, then reads the backup back; several also compare the
 * folder's listing, so a leftover partial or temporary file fails them. The cases that depend on
 * size limits, folder permissions or ownership are built only off Windows. Some of them run the
 * copy through a helper whose outcome holds the error flag and message, so these are checked after
 * the call.
 */
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "gamefiles/unit_files.h"
#include "platform/io.h"
#include "platform/real_failures.h"
#include "platform/scratch_dir.h"

namespace vexlor {
namespace {

using filetest::FileBytes;
using filetest::PutFile;
using testing::ScratchDir;

std::string Bytes(std::size_t size) {
  std::string bytes;
  // Adding i / 256 makes neighbouring 256-byte blocks differ: byte 0 is 0, but byte 256 is (1792 +
  // 1) & 0xFF = 1. A block copied twice or out of order therefore shows up in the comparison.
  for (std::size_t i = 0; i < size; ++i) bytes += static_cast<char>((i * 7 + i / 256) & 0xFF);
  return bytes;
}

TEST(CopyBinaryFile, CopiesEveryByteAndReplacesTheEarlierBackup) {
  ScratchDir dir;
  const std::string file = dir.Path("Player0.plr");
  const std::string backup = file + "_Backup";
  // The sizes shrink so that each copy replaces a longer backup; a tail left from the 2500 bytes
  // would fail the 1024-byte pass. Zero checks that an empty file still empties the backup.
  for (const std::size_t size : {2500u, 1024u, 1u, 0u}) {
    SCOPED_TRACE(size);
    PutFile(file, Bytes(size));
    CopyBinaryFile(file, backup);
    EXPECT_EQ(FileBytes(backup), Bytes(size));
  }
  EXPECT_EQ(dir.Names(), (std::set<std::string>{"Player0.plr", "Player0.plr_Backup"}));
}

TEST(CopyBinaryFile, AFailedCopyLeavesTheEarlierBackup) {
  ScratchDir dir;
  const std::string missing = dir.Path("q3config.cfg");
  const std::string backup = missing + "_Backup";
  PutFile(backup, "earlier backup");
  try {
    CopyBinaryFile(missing, backup);
    ADD_FAILURE() << "no error";
  } catch (const IoError& e) {
    EXPECT_PRED3(filetest::IoMessageIs, e.what(), "Cannot open \"" + missing + "\" for reading",
                 "No such file or directory");
  }
  EXPECT_EQ(FileBytes(backup), "earlier backup");
  // With no earlier backup, a failed open of the source must not leave an empty one behind.
  EXPECT_THROW(CopyBinaryFile(missing, dir.Path("new_Backup")), IoError);
  EXPECT_FALSE(std::filesystem::exists(dir.Path("new_Backup")));

  const std::string source = dir.Path("Controls0.ctl");
  PutFile(source, "new content");
  // The source is readable here, so the refusal has to come from the read-only backup.
  filetest::MakeReadOnly(backup);
  EXPECT_THROW(CopyBinaryFile(source, backup), IoError);
  EXPECT_EQ(FileBytes(backup), "earlier backup");
  EXPECT_EQ(dir.Names(), (std::set<std::string>{"Controls0.ctl", "q3config.cfg_Backup"}));
}

#ifndef _WIN32
TEST(CopyBinaryFile, ACopyStoppedHalfWayLeavesTheEarlierBackup) {
  ScratchDir dir;
  const std::string source = dir.Path("Controls0.ctl");
  const std::string backup = source + "_Backup";
  PutFile(source, Bytes(2500));
  PutFile(backup, "earlier backup");
  // The limit of 1500 lies below the 2500 bytes to copy, so writing starts and then fails. The
  // message must name the backup path, whatever file was being written.
  const auto outcome = filetest::WithFileSizeLimit(1500, [&] { CopyBinaryFile(source, backup); });
  EXPECT_TRUE(outcome.ioError) << outcome.message;
  EXPECT_EQ(outcome.message, "Cannot write \"" + backup + "\": File too large");
  EXPECT_EQ(FileBytes(backup), "earlier backup");
  EXPECT_EQ(dir.Names(), (std::set<std::string>{"Controls0.ctl", "Controls0.ctl_Backup"}));
}

TEST(CopyBinaryFile, ABackupInAFolderItMayNotWriteIntoIsWrittenInPlaceOrRefused) {
  ScratchDir dir;
  std::filesystem::create_directory(dir.Path("Players"));
  const std::string source = dir.Path("Players/Player0.plr");
  const std::string backup = source + "_Backup";
  const std::string other = dir.Path("Players/Player1.plr");
  PutFile(source, Bytes(3000));
  PutFile(other, "no backup yet");
  PutFile(backup, "earlier backup");
  filetest::MakeFolderReadOnly(dir.Path("Players"), backup);
  // Mode 0644 lets the unprivileged user read both sources, so a failure below comes from writing
  // the backup.
  std::filesystem::permissions(source, std::filesystem::perms(0644));
  std::filesystem::permissions(other, std::filesystem::perms(0644));
  // The earlier backup is writable: it is written in place.
  auto outcome = filetest::RunUnprivileged([&] { CopyBinaryFile(source, backup); });
  EXPECT_FALSE(outcome.ioError) << outcome.message;
  EXPECT_EQ(FileBytes(backup), Bytes(3000));
  // A backup that does not exist yet cannot be made in that folder.
  outcome = filetest::RunUnprivileged([&] { CopyBinaryFile(other, other + "_Backup"); });
  EXPECT_TRUE(outcome.ioError) << outcome.message;
  EXPECT_EQ(outcome.message, "Cannot write \"" + other + "_Backup\": Permission denied");
  EXPECT_EQ(dir.Names("Players"),
            (std::set<std::string>{"Player0.plr", "Player0.plr_Backup", "Player1.plr"}));
}

#endif  // !_WIN32

#ifndef _WIN32
// A backup is no easier to read than its file: it keeps the file's
// permissions, and its owner and group where the user may give them (root),
// also when it replaces an earlier backup that everyone could read.
TEST(CopyBinaryFile, APrivateFileGetsAPrivateBackup) {
  ScratchDir dir;
  // Lets the user "nobody" create a backup in this folder in the last part.
  std::filesystem::permissions(dir.Root(), std::filesystem::perms(0777));
  const std::string file = dir.Write("Vexlor.cfg", "rcon_password secret");
  const std::string backup = file + "_Backup";
  ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
  for (const bool earlier : {false, true}) {
    SCOPED_TRACE(earlier ? "over an earlier backup" : "a first backup");
    if (earlier) {
      PutFile(backup, "old");
      // Starts the second pass with a backup everyone can read, so 0600 afterwards shows that its
      // old mode was not kept.
      ASSERT_EQ(::chmod(backup.c_str(), 0644), 0);
    }
    if (::geteuid() == 0) {
      ASSERT_EQ(::chown(file.c_str(), filetest::kNobody, filetest::kNobody), 0);
    }
    CopyBinaryFile(file, backup);
    struct stat st {};
    ASSERT_EQ(::stat(backup.c_str(), &st), 0);
    // The mask drops the file type bits from st_mode and keeps the permission bits.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_uid, ::geteuid() == 0 ? filetest::kNobody : ::geteuid());
    EXPECT_EQ(FileBytes(backup), "rcon_password secret");
  }
  // The user "nobody" saving its own private file.
  if (::geteuid() == 0) {
    const std::string theirs = dir.Write("theirs.cfg", "secret");
    ASSERT_EQ(::chown(theirs.c_str(), filetest::kNobody, filetest::kNobody), 0);
    ASSERT_EQ(::chmod(theirs.c_str(), 0600), 0);
    const auto outcome = filetest::RunUnprivileged([&] { CopyBinaryFile(theirs, theirs + "_Backup"); });
    EXPECT_FALSE(outcome.ioError) << outcome.message;
    EXPECT_EQ(filetest::ModeOf(theirs + "_Backup"), 0600u);
  }
}
#endif  // !_WIN32

}  // namespace
}  // namespace vexlor
