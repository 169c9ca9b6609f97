/*
 * Pins how files are opened, read and replaced: the error messages, and what is left on disk after
 * a success or a failure. The file tests work in their own ScratchDir, set files up with PutFile,
 * act, then look at bytes, mode or inode through helpers that bypass the code under test. Cases
 * that need a size limit or an unprivileged user run in a forked child, which hands back just an
 * IoError flag and a message, so the parent checks the disk afterwards. Comparing dir.Names() with
 * a one-name set shows that no temporary file stayed behind.
 */
#include "platform/io.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <string>

#include "platform/real_failures.h"
#include "platform/scratch_dir.h"

namespace vexlor {
namespace {

using filetest::FileBytes;
using filetest::IoMessageIs;
using filetest::MessageOf;
using filetest::PutFile;
using testing::ScratchDir;
using ::testing::StartsWith;

// Holds the byte values 0 to 255 in order, `repeat` times over, so a line-end conversion or a stop
// at a zero byte would show up. AllBytes(4) is 1024 bytes.
std::string AllBytes(std::size_t repeat = 1) {
  std::string bytes;
  for (std::size_t r = 0; r < repeat; ++r)
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  return bytes;
}

// The last byte decides, compared with '.' as an unsigned value: '-' (0x2D) gets nothing, '/'
// (0x2F) gets a full stop. Where char is signed, \xE9 is negative, so a plain char comparison
// would fail the last case. An empty message has no last byte and stays empty.
TEST(ErrorBoxText, AddsAFullStopAfterCharactersBeyondTheDot) {
  struct Case {
    const char* message;
    const char* shown;
  } cases[] = {
      {"", ""},
      {"Cannot read \"a\": unexpected end of file", "Cannot read \"a\": unexpected end of file."},
      {"Done.", "Done."},
      {"Wow!", "Wow!"},
      {"ends with a dash -", "ends with a dash -"},
      {"ends with a blank ", "ends with a blank "},
      {"ends with a slash /", "ends with a slash /."},
      {"ends with a digit 7", "ends with a digit 7."},
      {"ends with a quote \"", "ends with a quote \""},
      {"ends with \xE9", "ends with \xE9."},  // bytes above 127 count as large
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorBoxText(c.message), c.shown) << c.message;
}

TEST(InputFile, ErrorsNameTheFileAndTheReason) {
  ScratchDir dir;
  const std::string missing = dir.Path("Player3.plr");
  EXPECT_PRED3(IoMessageIs, MessageOf([&] { InputFile f(missing); }),
               "Cannot open \"" + missing + "\" for reading", "No such file or directory");
  // On Linux a folder can be opened for reading without an error, so the open alone would not give
  // this failure.
  EXPECT_PRED3(IoMessageIs, MessageOf([&] { InputFile f(dir.Root()); }),
               "Cannot open \"" + dir.Root() + "\" for reading", "Is a directory");
  EXPECT_THAT(MessageOf([] { InputFile f(""); }), StartsWith("Cannot open a file without a name"));

  const std::string short_file = dir.Path("short");
  PutFile(short_file, "abc");
  InputFile file(short_file);
  EXPECT_EQ(file.Size(), 3u);
  char buffer[8];
  // Three bytes are there and four are asked for: a short read must raise an error, not return a
  // partly filled buffer. The reason is not worded by the system, so the whole message is compared
  // on every platform.
  EXPECT_EQ(MessageOf([&] { file.ReadExact(buffer, 4); }),
            "Cannot read \"" + short_file + "\": unexpected end of file");
}

TEST(AtomicFileWriter, EveryByteSurvivesAWriteAndARead) {
  ScratchDir dir;
  const std::string path = dir.Path("all.bin");
  // 300 x 256 = 76800 bytes.
  const std::string content = AllBytes(300);  // larger than one read buffer
  WriteFileAtomically(path, content);
  EXPECT_EQ(ReadWholeFile(path), content);
  EXPECT_TRUE(FileExists(path));
  EXPECT_FALSE(FileExists(dir.Root()));
  EXPECT_EQ(dir.Names(), std::set<std::string>{"all.bin"});
}

#ifndef _WIN32
// A replacement is a new file with a mode and owner of its own, so both must be carried over from
// the old one. Mode 0640 is used because it differs from common defaults such as 0600 and 0644.
TEST(AtomicFileWriter, ReplacesTheTargetAndKeepsItsPermissions) {
  ScratchDir dir;
  const std::string path = dir.Path("q3config.cfg");
  PutFile(path, "old content that is longer than the new");
  ::chmod(path.c_str(), 0640);
  const bool root = ::geteuid() == 0;  // root may hand the file to its owner too
  if (root) {
    ASSERT_EQ(::chown(path.c_str(), filetest::kNobody, filetest::kNobody), 0);
  }
  WriteFileAtomically(path, "new");
  // The old content is longer, so a missing truncation would leave its tail behind "new".
  EXPECT_EQ(FileBytes(path), "new");
  EXPECT_EQ(filetest::ModeOf(path), 0640u);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  if (root) {
    EXPECT_EQ(st.st_uid, filetest::kNobody);
  }
  EXPECT_EQ(dir.Names(), std::set<std::string>{"q3config.cfg"});
}

// A rename onto the link's own name would replace the link with a plain file and leave real.plr at
// "old". The link has to be followed first.
TEST(AtomicFileWriter, WritesThroughALinkAndKeepsTheLink) {
  ScratchDir dir;
  const std::string real = dir.Path("real.plr");
  const std::string link = dir.Path("link.plr");
  PutFile(real, "old");
  std::filesystem::create_symlink(real, link);
  WriteFileAtomically(link, "new");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(FileBytes(real), "new");
}

#endif  // !_WIN32

TEST(AtomicFileWriter, NothingReachesTheTargetWithoutCommit) {
  ScratchDir dir;
  const std::string path = dir.Path("Player0.plr");
  PutFile(path, "original");
  {
    // The inner block makes the destructor run before the checks; without a Commit it has to drop
    // the new content and its temporary file.
    AtomicFileWriter writer(path);
    writer.Write("half of a new content");
  }
  EXPECT_EQ(FileBytes(path), "original");
  EXPECT_EQ(dir.Names(), std::set<std::string>{"Player0.plr"});
}

// Each refusal has its own message, and the checks at the end cover all of them together: the
// locked file is unchanged and no attempt left a file behind.
TEST(AtomicFileWriter, RefusesWhatItMustNotWrite) {
  ScratchDir dir;
  const std::string read_only = dir.Path("locked.cfg");
  PutFile(read_only, "keep me");
  filetest::MakeReadOnly(read_only);  // refused even for root, who could write it

  EXPECT_EQ(MessageOf([&] { WriteFileAtomically("", "x"); }), "Cannot write a file without a name");
  EXPECT_EQ(MessageOf([&] { WriteFileAtomically(read_only, "x"); }),
            "Cannot write \"" + read_only + "\": the file is read-only");
  EXPECT_PRED3(IoMessageIs, MessageOf([&] { WriteFileAtomically(dir.Root(), "x"); }),
               "Cannot write \"" + dir.Root() + "\"", "Is a directory");
  const std::string no_folder = dir.Path("no/such/folder.cfg");
  EXPECT_PRED3(IoMessageIs, MessageOf([&] { WriteFileAtomically(no_folder, "x"); }),
               "Cannot write \"" + no_folder + "\"", "No such file or directory");
  EXPECT_EQ(FileBytes(read_only), "keep me");
  EXPECT_EQ(dir.Names(), std::set<std::string>{"locked.cfg"});
}

#ifndef _WIN32
// The limit lets 4096 of the 10000 bytes through, then the system reports EFBIG. The old 1024
// bytes must survive that.
TEST(AtomicFileWriter, AWriteStoppedHalfWayByTheFileSizeLimitLeavesTheOldFile) {
  ScratchDir dir;
  const std::string path = dir.Path("Controls0.ctl");
  const std::string original = AllBytes(4);
  PutFile(path, original);

  const auto outcome = filetest::WithFileSizeLimit(4096, [&] {
    AtomicFileWriter writer(path);
    try {
      writer.Write(std::string(10000, 'n'));
    } catch (const IoError&) {
      // A failed writer refuses to go on rather than committing a torn file.
      bool refused = false;
      // A failed EXPECT in the child would not reach the parent, so an accepted Commit is reported
      // as a runtime_error, which leaves outcome.ioError false. Otherwise the first error is
      // raised again, so that the parent sees the message of the write.
      try {
        writer.Commit();
      } catch (const IoError&) {
        refused = true;
      }
      if (!refused) throw std::runtime_error("a failed write was committed");
      throw;
    }
    // Reached when Write itself raised nothing, for instance if the bytes were still buffered; the
    // error then has to come from here.
    writer.Commit();
  });
  EXPECT_TRUE(outcome.ioError) << outcome.message;
  EXPECT_EQ(outcome.message, "Cannot write \"" + path + "\": File too large");
  EXPECT_EQ(FileBytes(path), original);
  EXPECT_EQ(dir.Names(), std::set<std::string>{"Controls0.ctl"});
}

// No temporary file can be made beside the target here, so a rename is impossible and the file
// itself is rewritten. The unchanged inode proves that it was.
TEST(AtomicFileWriter, AWritableFileInAFolderItMayNotWriteIntoIsWrittenInPlace) {
  ScratchDir dir;
  std::filesystem::create_directory(dir.Path("ro"));
  const std::string path = dir.Path("ro/Player1.plr");
  const std::string original = AllBytes();
  PutFile(path, original);
  filetest::MakeFolderReadOnly(dir.Path("ro"), path);
  const ino_t inode = filetest::InodeOf(path);

  // Shorter and longer than the old content: the rest is cut off or added.
  for (const std::string& content : {std::string("replacement"), AllBytes(3)}) {
    const auto outcome = filetest::RunUnprivileged([&] {
      // The first round finds the original and the second finds "replacement". The exception
      // raised here does not set ioError, so the content check in the parent is what catches it.
      if (ReadWholeFile(path) != original && ReadWholeFile(path) != "replacement")
        throw std::runtime_error("the child cannot see the file");
      WriteFileAtomically(path, content);
    });
    EXPECT_FALSE(outcome.ioError) << outcome.message;
    EXPECT_EQ(FileBytes(path), content);
  }
  EXPECT_EQ(filetest::InodeOf(path), inode);
  EXPECT_EQ(dir.Names("ro"), std::set<std::string>{"Player1.plr"});

  // A new file cannot be made there.
  const std::string fresh = dir.Path("ro/Player2.plr");
  // With no existing file to write in place, the folder's refusal is final.
  const auto outcome = filetest::RunUnprivileged([&] { WriteFileAtomically(fresh, "new"); });
  EXPECT_EQ(outcome.message, "Cannot write \"" + fresh + "\": Permission denied");

  // The file-size limit stops an in-place write before it begins; the old
  // content stays whole.
  const auto limited = filetest::RunUnprivileged([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    // Set by hand because WithFileSizeLimit would fork a child of its own, and this case needs the
    // limit and the dropped rights in the same process. AllBytes(40) is 10240 bytes, beyond the
    // 4096 allowed.
    const rlimit r{4096, 4096};
    if (::setrlimit(RLIMIT_FSIZE, &r) != 0) throw std::runtime_error("cannot set the file-size limit");
    WriteFileAtomically(path, AllBytes(40));
  });
  EXPECT_EQ(limited.message, "Cannot write \"" + path + "\": File too large");
  // The 768 bytes left by the last round of the loop above.
  EXPECT_EQ(FileBytes(path), AllBytes(3));
}

#endif  // !_WIN32

}  // namespace
}  // namespace vexlor
