// The writer at the exact moments where another program, another copy of
// this one, a crash or a full disk meets it: right before the replacement,
// between the lock and the rename, half way through an in-place write. The
// moments are placed through the seams of system_hooks.h; checks about
// owners and other users' processes run as the user "nobody".
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/io.h"
#include "platform/real_failures.h"
#include "platform/scratch_dir.h"
#include "platform/system_hooks.h"
#include "platform/torn_write.h"

namespace vexlor {
namespace {

#ifndef _WIN32

namespace fs = std::filesystem;
using filetest::FileBytes;
using filetest::MessageOf;
using filetest::PutFile;
using testing::ScratchDir;

// The one name in the folder that is none of `known`.
std::string OtherName(const ScratchDir& dir, const std::set<std::string>& known) {
  std::string found;
  for (const std::string& name : dir.Names())
    if (!known.count(name)) found = name;
  return found;
}

void Age(const std::string& path) {
  fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::minutes(5));
}

// A target written by rename, and one written in place (it has a second name).
struct Mode {
  const char* what;
  bool inPlace;
};
constexpr Mode kModes[] = {{"replaced by rename", false}, {"written in place", true}};

std::string MakeTarget(const ScratchDir& dir, const Mode& mode, const std::string& content) {
  const std::string path = dir.Write("q3config.cfg", content);
  if (mode.inPlace) fs::create_hard_link(path, dir.Path("second.cfg"));
  return path;
}

TEST(LateLook, AFileChangedAfterTheLookIsNotReplaced) {
  for (const Mode& mode : kModes) {
    SCOPED_TRACE(mode.what);
    ScratchDir dir;
    const std::string path = MakeTarget(dir, mode, "as read");
    const FileStamp read = *StampOf(path);
    AtomicFileWriter writer(path);
    writer.Write("mine");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    PutFile(path, "theirs!");  // another program, after the look
    EXPECT_FALSE(writer.CommitIf(read));
    EXPECT_EQ(FileBytes(path), "theirs!");
    EXPECT_FALSE(writer.CommitIf(std::nullopt));  // "no file" is not what is there either
    // Accepted as it is now: written.
    EXPECT_TRUE(writer.CommitIf(*StampOf(path)));
    EXPECT_EQ(FileBytes(path), "mine");
    EXPECT_EQ(dir.Names().size(), mode.inPlace ? 2u : 1u);
  }
}

// Another copy saving between this one's last look and its rename waits for
// the rename, then sees the file changed: neither edit is lost unasked.
TEST(LateLook, AnotherCopyCannotSlipInBetweenTheLookAndTheReplacement) {
  for (const Mode& mode : kModes) {
    SCOPED_TRACE(mode.what);
    ScratchDir dir;
    const std::string path = MakeTarget(dir, mode, "as read");
    const FileStamp read = *StampOf(path);
    AtomicFileWriter writer(path);
    writer.Write("first copy");
    // The other copy says on `ready` when it first tries the lock; the
    // pipe closes when it ends.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t other = -1;
    auto otherCopySaves = [&] {
      other = ::fork();
      if (other == 0) {
        // A copy of its own: none of this process's open files (and locks).
        filetest::hooks::Clear();
        for (int fd = 3; fd < 1024; ++fd)
          if (fd != ready[1]) ::close(fd);
        int code = 2;
        try {
          AtomicFileWriter second(path);
          second.Write("second copy");
          filetest::hooks::BeforeTryLock([&] {
            if (::write(ready[1], "w", 1) != 1) ::_exit(3);
          });
          code = second.CommitIf(read) ? 1 : 0;
        } catch (...) {
        }
        ::_exit(code);
      }
      ::close(ready[1]);
      char byte;
      while (::read(ready[0], &byte, 1) < 0 && errno == EINTR) {
      }
      ::close(ready[0]);
    };
    filetest::hooks::Scope hooks;
    if (mode.inPlace) {
      // In place the lock is taken before the look: the other copy starts
      // once this one holds it, right before its write.
      filetest::hooks::AfterWriting(0, 0, [&] {
        otherCopySaves();
        return false;
      });
    } else {
      filetest::hooks::BeforeRename(otherCopySaves);
    }
    EXPECT_TRUE(writer.CommitIf(read));
    int status = 0;
    ASSERT_EQ(::waitpid(other, &status, 0), other);
    // 0: the other copy found the file changed and replaced nothing.
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(FileBytes(path), "first copy");
  }
}

// A save that waits (on a question, longer than the age limit of
// leftovers, or between its last look and its rename) holds its temporary
// file: another copy's clean-up never takes it for a leftover.
TEST(TempLock, AWaitingWriterKeepsItsTemporaryFile) {
  ScratchDir dir;
  const std::string target = dir.Write("Player0.plr", "old");
  {
    AtomicFileWriter writer(target);
    writer.Write("new");
    const std::string temp = dir.Path(OtherName(dir, {"Player0.plr"}));
    Age(temp);
    WriteFileAtomically(target, "other copy");
    EXPECT_TRUE(fs::exists(temp));
    writer.Commit();
    EXPECT_EQ(FileBytes(target), "new");
  }
  AtomicFileWriter writer(target);
  writer.Write("newer");
  const std::string temp = dir.Path(OtherName(dir, {"Player0.plr"}));
  filetest::hooks::Scope hooks;
  filetest::hooks::BeforeRename([&] {
    Age(temp);
    AtomicFileWriter other(target);  // its clean-up runs
  });
  EXPECT_EQ(MessageOf([&] { writer.Commit(); }), "no error");
  EXPECT_EQ(FileBytes(target), "newer");
  EXPECT_EQ(dir.Names(), std::set<std::string>{"Player0.plr"});
}

// The clean-up locks a leftover, then removes it only while its name still
// holds that file: a file that took the name meanwhile stays.
TEST(StaleTemps, AFileThatTookALeftoversNameMeanwhileStays) {
  ScratchDir dir;
  const std::string target = dir.Write("Player0.plr", "old");
  const std::string left =
      dir.Write(".Player0.plr.vexlor-" + std::to_string(filetest::EndedProcess()) + "-aaaaaa.tmp", "left");
  const std::string live = dir.Write("live", "live");
  filetest::hooks::Scope hooks;
  filetest::hooks::BeforeTryLock([&] { fs::rename(live, left); });
  WriteFileAtomically(target, "new");
  EXPECT_EQ(FileBytes(left), "live");
  EXPECT_EQ(FileBytes(target), "new");
}

// Leftovers of the file's backup go at the file's own save too.
TEST(StaleTemps, TheBackupsLeftoversGoAtTheFilesSave) {
  ScratchDir dir;
  const std::string target = dir.Write("Player0.plr", "old");
  const std::string dead = std::to_string(filetest::EndedProcess());
  dir.Write(".Player0.plr_Backup.vexlor-" + dead + "-aaaaaa.tmp", "left");
  dir.Write(".Player0.plrx.vexlor-" + dead + "-aaaaaa", "not a leftover");
  WriteFileAtomically(target, "new");
  EXPECT_EQ(dir.Names(), (std::set<std::string>{"Player0.plr", ".Player0.plrx.vexlor-" + dead + "-aaaaaa"}));
}

TEST(StaleTemps, ALeftoverOfAnotherUsersRunningProcessStays) {
  if (::geteuid() != 0) GTEST_SKIP() << "SKIPPED LOUDLY: needs root to run a process of another user";
  ScratchDir dir;
  fs::permissions(dir.Root(), fs::perms(0777));
  const std::string target = dir.Write("Player0.plr", "old");
  ASSERT_EQ(::chown(target.c_str(), filetest::kNobody, filetest::kNobody), 0);
  const pid_t root = ::fork();  // root's, still running
  if (root == 0) {
    ::pause();
    ::_exit(0);
  }
  const std::string young =
      dir.Write(".Player0.plr.vexlor-" + std::to_string(root) + "-aaaaaa.tmp", "theirs");
  const auto outcome = filetest::RunUnprivileged([&] { WriteFileAtomically(target, "new"); });
  ::kill(root, SIGKILL);
  ::waitpid(root, nullptr, 0);
  EXPECT_FALSE(outcome.ioError) << outcome.message;
  EXPECT_TRUE(fs::exists(young));
  EXPECT_EQ(FileBytes(target), "new");
}

TEST(AtomicFileWriter, AGroupTheUserMayNotGiveIsKeptByWritingInPlace) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "SKIPPED LOUDLY: needs root to give a file a group its owner is not in";
  ScratchDir dir;
  fs::permissions(dir.Root(), fs::perms(0777));
  const std::string path = dir.Write("q3config.cfg", "old");
  ASSERT_EQ(::chown(path.c_str(), filetest::kNobody, 0), 0);  // nobody's, in root's group
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  const ino_t inode = filetest::InodeOf(path);
  const auto outcome = filetest::RunUnprivileged([&] { WriteFileAtomically(path, "new"); });
  EXPECT_FALSE(outcome.ioError) << outcome.message;
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_gid, 0u);
  EXPECT_EQ(st.st_ino, inode);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(FileBytes(path), "new");
  EXPECT_EQ(dir.Names(), std::set<std::string>{"q3config.cfg"});
}

TEST(AtomicFileWriter, RootKeepsOwnerAndSetUserIdTogether) {
  if (::geteuid() != 0) GTEST_SKIP() << "SKIPPED LOUDLY: needs root to own a file of another user";
  ScratchDir dir;
  const std::string path = dir.Write("tool", "old");
  ASSERT_EQ(::chown(path.c_str(), filetest::kNobody, filetest::kNobody), 0);
  ASSERT_EQ(::chmod(path.c_str(), 06755), 0);
  WriteFileAtomically(path, "new");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, filetest::kNobody);
  EXPECT_EQ(st.st_gid, filetest::kNobody);
  EXPECT_EQ(st.st_mode & 07777, 06755u);
}

TEST(AtomicFileWriter, KeepsUserAttributes) {
  ScratchDir dir;
  const std::string path = dir.Write("q3config.cfg", "old");
  if (::setxattr(path.c_str(), "user.origin", "steam", 5, 0) != 0)
    GTEST_SKIP() << "SKIPPED LOUDLY: this file system holds no user attributes";
  WriteFileAtomically(path, "new");
  char value[16] = {};
  EXPECT_EQ(::getxattr(path.c_str(), "user.origin", value, sizeof value), 5);
  EXPECT_STREQ(value, "steam");
}

TEST(AtomicFileWriter, SaysPlainlyWhenANameIsTooLong) {
  ScratchDir dir;
  const std::string path = dir.Write(std::string(250, 'p'), "old");
  WriteFileAtomically(path, "new");  // its temporary name is shortened
  EXPECT_EQ(FileBytes(path), "new");
  EXPECT_EQ(
      MessageOf([&] { WriteFileAtomically(path + "_Backup", "x"); }),
      "Cannot write \"" + path + "_Backup\": its name is longer than the 255 bytes a file name may have");
  EXPECT_EQ(dir.Names(), std::set<std::string>{std::string(250, 'p')});
}

// In place: the old content comes back when the write fails part way, and
// when it cannot, the message says so and where the old content is.
TEST(InPlace, AFailedWritePutsTheOldContentBack) {
  const std::string old = "the content before the save";
  const std::string mine = "the new content, longer than the old one";
  struct Case {
    const char* what;
    bool restoreFails;
  } cases[] = {{"the old content goes back", false}, {"it cannot go back", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const std::string path = MakeTarget(dir, kModes[1], old);
    filetest::hooks::Scope hooks;
    // The copy beside the file, then 5 bytes of the file, then a full disk.
    int failures = 0;
    filetest::hooks::AfterWriting(old.size() + 5, ENOSPC, [&] { return c.restoreFails || failures++ == 0; });
    const std::string message = MessageOf([&] { WriteFileAtomically(path, mine); });
    filetest::hooks::Clear();
    const std::string copy = OtherName(dir, {"q3config.cfg", "second.cfg"});
    if (!c.restoreFails) {
      EXPECT_EQ(message, "Cannot write \"" + path + "\": No space left on device");
      EXPECT_EQ(FileBytes(path), old);
      EXPECT_EQ(copy, "");
    } else {
      EXPECT_EQ(message,
                "Cannot write \"" + path +
                    "\": No space left on device; the file could not be restored: its earlier content "
                    "is kept in \"" +
                    dir.Path(copy) + "\"");
      EXPECT_EQ(FileBytes(dir.Path(copy)), old);
      std::uint64_t pid = 0;
      EXPECT_TRUE(ParseTempName(copy, TempNamePrefix("q3config.cfg"), pid, ".old")) << copy;
    }
  }
}

// A crash half way through an in-place write leaves a torn file and the
// copy of its old content; the next save puts the old content back first.
TEST(InPlace, ACrashHalfWayIsPutRightAtTheNextSave) {
  ScratchDir dir;
  const std::string old = "the content before the save";
  const std::string path = MakeTarget(dir, kModes[1], old);
  const auto crashed = filetest::RunGuarded([&] {
    filetest::hooks::AfterWriting(old.size() + 5, EIO, [] {
      ::_exit(9);
      return true;
    });
    WriteFileAtomically(path, "the new content, longer than the old one");
  });
  EXPECT_EQ(crashed.message.rfind("the child ended without a report", 0), 0u) << crashed.message;
  filetest::ExpectTornFilePutRight(dir, old, "the n");
}

// The room for the new content is claimed before the write: a disk (here a
// file-size limit) that cannot hold it stops the save before a byte of the
// file is written.
TEST(InPlace, AWriteTheDiskCannotHoldNeverTouchesTheFile) {
  ScratchDir dir;
  const std::string old(1000, 'o');
  const std::string path = MakeTarget(dir, kModes[1], old);
  const auto outcome = filetest::WithFileSizeLimit(4096, [&] {
    // The copy of the old content goes through; a write into the file ends the child.
    filetest::hooks::AfterWriting(old.size(), 0, [] {
      ::_exit(7);
      return false;
    });
    WriteFileAtomically(path, std::string(10000, 'n'));
  });
  EXPECT_EQ(outcome.message, "Cannot write \"" + path + "\": File too large");
  EXPECT_EQ(FileBytes(path), old);
  EXPECT_EQ(dir.Names(), (std::set<std::string>{"q3config.cfg", "second.cfg"}));
}

TEST(ReadWholeFile, TakesWhatTheFileGrewWhileItWasRead) {
  ScratchDir dir;
  const std::string path = dir.Write("Vexlor.ini", "[Editor]\n");
  InputFile file(path);
  filetest::hooks::Scope hooks;
  // Right after the look at its size, another program appends.
  filetest::hooks::AfterStat([&] { std::ofstream(path, std::ios::app) << "LastPage=1\n"; });
  EXPECT_EQ(ReadWholeFile(file), "[Editor]\nLastPage=1\n");
}

#endif  // !_WIN32

}  // namespace
}  // namespace vexlor
