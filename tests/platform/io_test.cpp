#include "platform/io.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/real_failures.h"

namespace vexlor {
namespace {

using testing::FileBytes;
using ::testing::HasSubstr;
using testing::ModeOf;
using testing::PutFile;
using testing::ScratchFolder;
using ::testing::StartsWith;

std::string AllBytes(std::size_t repeat = 1) {
  std::string bytes;
  for (std::size_t r = 0; r < repeat; ++r)
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  return bytes;
}

std::string MessageOf(const std::function<void()>& step) {
  try {
    step();
  } catch (const IoError& e) {
    return e.what();
  }
  return "no error";
}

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
  ScratchFolder dir;
  const std::string missing = dir.Path("Player3.plr");
  EXPECT_EQ(MessageOf([&] { InputFile f(missing); }),
            "Cannot open \"" + missing + "\" for reading: No such file or directory");
  EXPECT_EQ(MessageOf([&] { InputFile f(dir.Root()); }),
            "Cannot open \"" + dir.Root() + "\" for reading: Is a directory");
  EXPECT_THAT(MessageOf([] { InputFile f(""); }), StartsWith("Cannot open a file without a name"));

  const std::string short_file = dir.Path("short");
  PutFile(short_file, "abc");
  InputFile file(short_file);
  EXPECT_EQ(file.Size(), 3u);
  char buffer[8];
  EXPECT_EQ(MessageOf([&] { file.ReadExact(buffer, 4); }),
            "Cannot read \"" + short_file + "\": unexpected end of file");
}

TEST(AtomicFileWriter, EveryByteSurvivesAWriteAndARead) {
  ScratchFolder dir;
  const std::string path = dir.Path("all.bin");
  const std::string content = AllBytes(300);  // larger than one read buffer
  WriteFileAtomically(path, content);
  EXPECT_EQ(ReadWholeFile(path), content);
  EXPECT_TRUE(FileExists(path));
  EXPECT_FALSE(FileExists(dir.Root()));
  EXPECT_EQ(dir.Names(), std::set<std::string>{"all.bin"});
}

TEST(AtomicFileWriter, ReplacesTheTargetAndKeepsItsPermissions) {
  ScratchFolder dir;
  const std::string path = dir.Path("q3config.cfg");
  PutFile(path, "old content that is longer than the new");
  ::chmod(path.c_str(), 0640);
  const bool root = ::geteuid() == 0;  // root may hand the file to its owner too
  if (root) {
    ASSERT_EQ(::chown(path.c_str(), testing::kNobody, testing::kNobody), 0);
  }
  WriteFileAtomically(path, "new");
  EXPECT_EQ(FileBytes(path), "new");
  EXPECT_EQ(ModeOf(path), 0640u);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  if (root) {
    EXPECT_EQ(st.st_uid, testing::kNobody);
  }
  EXPECT_EQ(dir.Names(), std::set<std::string>{"q3config.cfg"});
}

TEST(AtomicFileWriter, WritesThroughALinkAndKeepsTheLink) {
  ScratchFolder dir;
  const std::string real = dir.Path("real.plr");
  const std::string link = dir.Path("link.plr");
  PutFile(real, "old");
  std::filesystem::create_symlink(real, link);
  WriteFileAtomically(link, "new");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(FileBytes(real), "new");
}

TEST(AtomicFileWriter, NothingReachesTheTargetWithoutCommit) {
  ScratchFolder dir;
  const std::string path = dir.Path("Player0.plr");
  PutFile(path, "original");
  {
    AtomicFileWriter writer(path);
    writer.Write("half of a new content");
  }
  EXPECT_EQ(FileBytes(path), "original");
  EXPECT_EQ(dir.Names(), std::set<std::string>{"Player0.plr"});
}

TEST(AtomicFileWriter, RefusesWhatItMustNotWrite) {
  ScratchFolder dir;
  const std::string read_only = dir.Path("locked.cfg");
  PutFile(read_only, "keep me");
  ::chmod(read_only.c_str(), 0444);  // refused even for root, who could write it

  struct Case {
    std::string path;
    std::string message;
  } cases[] = {
      {"", "Cannot write a file without a name"},
      {read_only, "Cannot write \"" + read_only + "\": the file is read-only"},
      {dir.Root(), "Cannot write \"" + dir.Root() + "\": Is a directory"},
      {dir.Path("no/such/folder.cfg"),
       "Cannot write \"" + dir.Path("no/such/folder.cfg") + "\": No such file or directory"},
  };
  for (const auto& c : cases) EXPECT_EQ(MessageOf([&] { WriteFileAtomically(c.path, "x"); }), c.message);
  EXPECT_EQ(FileBytes(read_only), "keep me");
  EXPECT_EQ(ModeOf(read_only), 0444u);
  EXPECT_EQ(dir.Names(), std::set<std::string>{"locked.cfg"});
}

TEST(AtomicFileWriter, AWriteStoppedHalfWayByTheFileSizeLimitLeavesTheOldFile) {
  ScratchFolder dir;
  const std::string path = dir.Path("Controls0.ctl");
  const std::string original = AllBytes(4);
  PutFile(path, original);

  const auto outcome = testing::WithFileSizeLimit(4096, [&] {
    AtomicFileWriter writer(path);
    try {
      writer.Write(std::string(10000, 'n'));
    } catch (const IoError&) {
      // A failed writer refuses to go on rather than committing a torn file.
      bool refused = false;
      try {
        writer.Commit();
      } catch (const IoError&) {
        refused = true;
      }
      if (!refused) throw std::runtime_error("a failed write was committed");
      throw;
    }
    writer.Commit();
  });
  EXPECT_TRUE(outcome.ioError) << outcome.message;
  EXPECT_EQ(outcome.message, "Cannot write \"" + path + "\": File too large");
  EXPECT_EQ(FileBytes(path), original);
  EXPECT_EQ(dir.Names(), std::set<std::string>{"Controls0.ctl"});
}

TEST(AtomicFileWriter, AFolderItMayNotWriteIntoLeavesTheOldFile) {
  ScratchFolder dir;
  std::filesystem::create_directory(dir.Path("ro"));
  const std::string path = dir.Path("ro/Player1.plr");
  const std::string original = AllBytes();
  PutFile(path, original);
  testing::MakeFolderReadOnly(dir.Path("ro"), path);

  const auto outcome = testing::RunUnprivileged([&] {
    if (ReadWholeFile(path) != original) throw std::runtime_error("the child cannot see the file");
    WriteFileAtomically(path, "replacement");
  });
  EXPECT_TRUE(outcome.ioError) << outcome.message;
  EXPECT_EQ(outcome.message, "Cannot write \"" + path + "\": Permission denied");
  EXPECT_EQ(FileBytes(path), original);
  EXPECT_EQ(dir.Names("ro"), std::set<std::string>{"Player1.plr"});
}

}  // namespace
}  // namespace vexlor
