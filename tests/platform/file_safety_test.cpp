// The file layer against what other programs and crashes leave in its way:
// special files, files changed or relinked between a read and a write,
// temporary files left behind, and targets a rename would change.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "platform/io.h"
#include "platform/real_failures.h"
#include "platform/scratch_dir.h"

namespace vexlor {
namespace {

using filetest::FileBytes;
using filetest::MessageOf;
using filetest::PutFile;
using testing::ScratchDir;

TEST(TempNames, AreTiedToTheirTargetAndParsedStrictly) {
  const std::string prefix = TempNamePrefix("Player0.plr");
  EXPECT_EQ(prefix, ".Player0.plr.vexlor-");
  struct Case {
    const char* name;
    bool ours;
    std::uint64_t pid;
  } cases[] = {
      {".Player0.plr.vexlor-1234-aB3xYz.tmp", true, 1234},
      {".Player0.plr.vexlor-1-000000.tmp", true, 1},
      {".Player0.plr.vexlor--aB3xYz.tmp", false, 0},             // no process id
      {".Player0.plr.vexlor-12-aB3xY.tmp", false, 0},            // five letters
      {".Player0.plr.vexlor-12-aB3x.z.tmp", false, 0},           // not a letter
      {".Player0.plr.vexlor-12-aB3xYz.tmpx", false, 0},          // another ending
      {".Player0.plr.vexlor-5.vexlor-12-aB3xYz.tmp", false, 0},  // another target's
      {".Player0.plr_Backup.vexlor-12-aB3xYz.tmp", false, 0},
      {"Player0.plr", false, 0},
  };
  // The id has to stay 0 for a refused name even when its number reads well: "-12-aB3xY.tmp"
  // contains a valid 12 but fails on its five letters, and 0 is still expected.
  for (const auto& c : cases) {
    std::uint64_t pid = 0;
    EXPECT_EQ(ParseTempName(c.name, prefix, pid), c.ours) << c.name;
    EXPECT_EQ(pid, c.pid) << c.name;
  }
  // A long name is cut, so the temporary name stays within 255 bytes.
  EXPECT_LE(TempNamePrefix(std::string(255, 'n')).size() + 20 + 11, 255u);
}

#ifndef _WIN32

// Pipes, sockets and devices must be turned down by reads and writes alike, with a reason that
// names the kind. The paths are real special files, made in the scratch directory or taken from
// /dev.
TEST(SpecialFiles, AreRefusedWithoutWaiting) {
  ScratchDir dir;
  const std::string fifo = dir.Path("Player0.plr");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const std::string socket_path = dir.Path("controls0.ctl");
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // copy adds no terminator. The zeroed address and the one byte held back from the size leave a
  // NUL after the path.
  socket_path.copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const std::string regular = dir.Path("q3config.cfg");
  PutFile(regular, "seta name x");

  struct Case {
    std::string path;
    const char* reason;
  } cases[] = {
      {fifo, "it is a pipe, not a regular file"},
      {socket_path, "it is a socket, not a regular file"},
      {"/dev/null", "it is a device, not a regular file"},
      {"/dev/zero", "it is a device, not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // In a child: on a broken program the read blocks for good.
    auto outcome = filetest::RunGuarded([&] { ReadWholeFile(c.path); });
    EXPECT_EQ(outcome.message, "Cannot open \"" + c.path + "\" for reading: " + c.reason);
    outcome = filetest::RunGuarded([&] { WriteFileAtomically(c.path, "new"); });
    EXPECT_EQ(outcome.message, "Cannot write \"" + c.path + "\": " + c.reason);
    // The path does exist; the answer is still no, because a special file does not count as a file
    // here.
    EXPECT_FALSE(FileExists(c.path));
  }
  // A link to a special file is no way round.
  std::filesystem::create_symlink(fifo, dir.Path("link.plr"));
  // The message names the link that the caller passed, while the reason describes the pipe it
  // leads to.
  EXPECT_EQ(filetest::RunGuarded([&] { ReadWholeFile(dir.Path("link.plr")); }).message,
            "Cannot open \"" + dir.Path("link.plr") + "\" for reading: it is a pipe, not a regular file");
  ::close(sock);
  // Both special files are still in place, so the refused writes neither replaced them nor left a
  // temporary file beside them.
  EXPECT_EQ(dir.Names(), (std::set<std::string>{"Player0.plr", "controls0.ctl", "q3config.cfg", "link.plr"}));
}

// Each case takes a stamp of the file, changes what the path leads to, and asks how the path now
// compares with the stamp. Relinked is kept apart from Changed: it means that the path has become
// a link to some other file.
TEST(ChangeSince, TellsTheFileReadFromAnyOtherState) {
  ScratchDir dir;
  const std::string path = dir.Path("Player0.plr");
  const std::string other = dir.Path("Player1.plr");
  struct Case {
    const char* what;
    std::function<void()> change;
    FileChange expected;
  } cases[] = {
      {"untouched", [] {}, FileChange::None},
      {"rewritten with as many bytes",
       [&] {
         // "BEFORE" is six bytes long, just like "before", so the size cannot give the rewrite
         // away. The pause lets the modification time move on even where file times advance in
         // coarse steps.
         std::this_thread::sleep_for(std::chrono::milliseconds(20));
         PutFile(path, "BEFORE");
       },
       FileChange::Changed},
      {"grown", [&] { PutFile(path, "before and after"); }, FileChange::Changed},
      {"replaced by another file", [&] { std::filesystem::rename(other, path); }, FileChange::Changed},
      {"removed", [&] { std::filesystem::remove(path); }, FileChange::Changed},
      {"replaced by a link to another file",
       [&] {
         std::filesystem::remove(path);
         std::filesystem::create_symlink(other, path);
       },
       FileChange::Relinked},
      {"moved away and linked to in its place",
       [&] {
         // The rename keeps the same file under a new name and the link leads back to it, so the
         // path still reaches the file that was read. Becoming a link is no change by itself.
         std::filesystem::rename(path, dir.Path("moved.plr"));
         std::filesystem::create_symlink(dir.Path("moved.plr"), path);
       },
       FileChange::None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // An earlier case may have left a link here. Removing it deletes the link and not its target,
    // so PutFile starts a new file instead of meeting the old link.
    std::filesystem::remove(path);
    PutFile(path, "before");
    PutFile(other, "other");
    FileStamp read;
    {
      // The stamp comes from the open file, and the block closes that file before the change is
      // made, so no open handle gets in the way of a rename or removal.
      InputFile file(path);
      read = file.Stamp();
    }
    c.change();
    EXPECT_EQ(ChangeSince(path, read), c.expected);
  }
  // What a writer wrote is what the next check compares with.
  const FileStamp written = WriteFileAtomically(other, "written");
  // The stamp returned by a write must describe the file under its final name, so that a caller
  // can save again without reading the file first.
  EXPECT_EQ(ChangeSince(other, written), FileChange::None);
}

// Two of the six files must go: the one of an ended process, and the old one whose process id is
// in use. The others stay because they are young with a running process, locked, of another
// target, or not named like a temporary file.
TEST(StaleTemps, OnlyTheTargetsLeftoversGoAtItsNextWrite) {
  ScratchDir dir;
  const std::string target = dir.Write("Player0.plr", "old");
  const std::string dead = std::to_string(filetest::EndedProcess());
  // The test's own id stands for a running process, so the age alone separates leftOld from young.
  const std::string alive = std::to_string(::getpid());
  const std::string left = ".Player0.plr.vexlor-" + dead + "-aaaaaa.tmp";
  const std::string leftOld = ".Player0.plr.vexlor-" + alive + "-bbbbbb.tmp";
  const std::string young = ".Player0.plr.vexlor-" + alive + "-cccccc.tmp";
  // The process id is that of an ended process, so the lock taken below is all that protects this
  // file.
  const std::string held = ".Player0.plr.vexlor-" + dead + "-dddddd.tmp";
  const std::string otherTarget = ".Player1.plr.vexlor-" + dead + "-eeeeee.tmp";
  const std::string notOurs = ".Player0.plr.vexlor-backup.tmp";
  for (const std::string& name : {left, leftOld, young, held, otherTarget, notOurs}) dir.Write(name, "4 MB");
  // Unheld, of a running process, but older than a minute: its process id was reused.
  const auto past = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(5);
  std::filesystem::last_write_time(dir.Path(leftOld), past);
  // Held by a writer that is still at work (here: this test).
  const int fd = ::open(dir.Path(held).c_str(), O_RDONLY | O_CLOEXEC);
  // A flock lock belongs to the open file description, not to the process. A lock tried through a
  // separate open therefore conflicts with this one, even within the same process.
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);

  // The lock has to outlast this write. Closing fd first would release it, and the held file would
  // then look like any other leftover of an ended process.
  WriteFileAtomically(target, "new");
  ::close(fd);
  EXPECT_EQ(dir.Names(), (std::set<std::string>{"Player0.plr", young, held, otherTarget, notOurs}));
  EXPECT_EQ(FileBytes(target), "new");
}

TEST(StaleTemps, AWriterInProgressHoldsANameOfItsTarget) {
  ScratchDir dir;
  const std::string target = dir.Write("Player0.plr", "old");
  AtomicFileWriter writer(target);
  writer.Write("new");
  const auto names = dir.Names();
  ASSERT_EQ(names.size(), 2u);
  std::uint64_t pid = 0;
  // The set is sorted and "." comes before "P", so the first of the two names is the temporary
  // one.
  EXPECT_TRUE(ParseTempName(*names.begin(), TempNamePrefix("Player0.plr"), pid)) << *names.begin();
  EXPECT_EQ(pid, static_cast<std::uint64_t>(::getpid()));
  // Another writer of the same target leaves it alone: it is held.
  WriteFileAtomically(target, "other");
  EXPECT_EQ(dir.Names(), names);
  // The commit puts "new" over the "other" that the second writer saved in the meantime: the last
  // commit wins.
  writer.Commit();
  EXPECT_EQ(FileBytes(target), "new");
  EXPECT_EQ(dir.Names(), std::set<std::string>{"Player0.plr"});
}

TEST(AtomicFileWriter, LinksThatLeadNowhereAreRefusedAndKept) {
  ScratchDir dir;
  const std::string dangling = dir.Path("dangling.cfg");
  const std::string loop = dir.Path("loop.cfg");
  std::filesystem::create_symlink(dir.Path("missing.cfg"), dangling);
  // Creating a link does not check its target, so it can point at itself. Following it never ends,
  // and the system reports that as too many levels of links.
  std::filesystem::create_symlink(loop, loop);
  EXPECT_EQ(MessageOf([&] { WriteFileAtomically(dangling, "x"); }),
            "Cannot write \"" + dangling + "\": it is a link to a missing file");
  EXPECT_EQ(MessageOf([&] { WriteFileAtomically(loop, "x"); }),
            "Cannot write \"" + loop + "\": Too many levels of symbolic links");
  // is_symlink looks at the link itself without following it, so it can answer for links that lead
  // nowhere.
  EXPECT_TRUE(std::filesystem::is_symlink(dangling));
  EXPECT_TRUE(std::filesystem::is_symlink(loop));
  EXPECT_EQ(dir.Names(), (std::set<std::string>{"dangling.cfg", "loop.cfg"}));
}

// Renaming a new file over the path would leave the second name on the old content. The same inode
// afterwards shows that the existing file was written in place.
TEST(AtomicFileWriter, AFileWithMoreNamesKeepsThemAll) {
  ScratchDir dir;
  const std::string path = dir.Write("Player0.plr", "old content");
  const std::string second = dir.Path("Saved.plr");
  std::filesystem::create_hard_link(path, second);
  const ino_t inode = filetest::InodeOf(path);
  // The new text is shorter than the old on purpose: overwriting without cutting the file would
  // leave "new content" behind.
  WriteFileAtomically(path, "new");
  EXPECT_EQ(FileBytes(second), "new");
  EXPECT_EQ(filetest::InodeOf(path), inode);
  EXPECT_EQ(dir.Names(), (std::set<std::string>{"Player0.plr", "Saved.plr"}));
}

// As root the test hands the file to root and its group to "nobody", then
// writes it as "nobody"; as an ordinary user it needs a group of its own.
TEST(AtomicFileWriter, AnotherUsersGroupWritableFileKeepsItsOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a file of another user";
  ScratchDir dir;
  const std::string path = dir.Write("q3config.cfg", "old");
  ASSERT_EQ(::chown(path.c_str(), 0, filetest::kNobody), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0664), 0);
  // With the directory open to everyone, "nobody" could also replace the file through a rename,
  // but the replacement would belong to "nobody". The owner checked below shows that this did not
  // happen.
  std::filesystem::permissions(dir.Root(), std::filesystem::perms(0777));
  const auto outcome = filetest::RunUnprivileged([&] { WriteFileAtomically(path, "new"); });
  EXPECT_FALSE(outcome.ioError) << outcome.message;
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 0u);
  EXPECT_EQ(st.st_gid, filetest::kNobody);
  EXPECT_EQ(FileBytes(path), "new");
  EXPECT_EQ(dir.Names(), std::set<std::string>{"q3config.cfg"});
}

TEST(AtomicFileWriter, SaysReadOnlyOnlyWhenThePermissionsSaySo) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a file of another user";
  ScratchDir dir;
  const std::string theirs = dir.Write("theirs.cfg", "old");  // root's, 0644: writable, not by us
  ::chmod(theirs.c_str(), 0644);
  const std::string locked = dir.Write("locked.cfg", "old");
  ::chmod(locked.c_str(), 0444);
  // Mode 0644 still lets the owner write, so the refusal concerns this user and the system's own
  // text is given. Mode 0444 lets no one write, and that is what the read-only message stands for.
  EXPECT_EQ(filetest::RunUnprivileged([&] { WriteFileAtomically(theirs, "x"); }).message,
            "Cannot write \"" + theirs + "\": Permission denied");
  EXPECT_EQ(filetest::RunUnprivileged([&] { WriteFileAtomically(locked, "x"); }).message,
            "Cannot write \"" + locked + "\": the file is read-only");
  EXPECT_EQ(FileBytes(theirs), "old");
}

#endif  // !_WIN32

#ifdef _WIN32
TEST(SpecialFiles, DeviceNamesAreRefused) {
  // Windows reserves these names in either letter case, after a directory and with an extension,
  // so "C:\games\aux.cfg" is still a device. The last path reaches a pipe through the device
  // namespace.
  for (const std::string path : {"CON", "nul", "C:\\games\\aux.cfg", "COM1.plr", "lpt9", "\\\\.\\pipe\\x"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(MessageOf([&] { InputFile file(path); }),
              "Cannot open \"" + path + "\" for reading: it is a device, not a regular file");
    EXPECT_EQ(MessageOf([&] { WriteFileAtomically(path, "x"); }),
              "Cannot write \"" + path + "\": it is a device, not a regular file");
    EXPECT_FALSE(FileExists(path));
  }
}

TEST(AtomicFileWriter, AFileWithMoreNamesKeepsThemAll) {
  ScratchDir dir;
  const std::string path = dir.Write("Player0.plr", "old content");
  const std::string second = dir.Path("Saved.plr");
  std::filesystem::create_hard_link(path, second);
  WriteFileAtomically(path, "new");
  // Had the write replaced the file instead of filling it in place, this second name would still
  // read "old content".
  EXPECT_EQ(FileBytes(second), "new");
  EXPECT_EQ(dir.Names(), (std::set<std::string>{"Player0.plr", "Saved.plr"}));
}

TEST(StaleTemps, ALeftoverOfAnEndedProcessGoesAtTheNextWrite) {
  ScratchDir dir;
  const std::string target = dir.Write("Player0.plr", "old");
  // Process ids on Windows are multiples of four: this one never runs.
  const std::string left = ".Player0.plr.vexlor-4294967293-aaaaaa.tmp";
  const std::string other = ".Player1.plr.vexlor-4294967293-aaaaaa.tmp";
  dir.Write(left, "4 MB");
  dir.Write(other, "4 MB");
  // Both leftovers are only moments old, so their age cannot condemn them. One goes for its ended
  // process, and the other stays because it belongs to Player1.plr.
  WriteFileAtomically(target, "new");
  EXPECT_EQ(dir.Names(), (std::set<std::string>{"Player0.plr", other}));
}
#endif  // _WIN32

}  // namespace
}  // namespace vexlor
