/*
 * Builds player profiles in memory, puts them into a scratch directory and passes them through
 * ReadPlayerFile and WritePlayerFile. A read splits the file into an eight-byte header, the name,
 * and a tail that is kept as raw bytes. A write puts the header with the new length, the new name
 * and that same tail back together. profileSource holds the path of the read and whether it
 * succeeded, and a write is accepted just for that path after a good read. So a test reads first,
 * then writes, then compares the bytes on disk.
 */
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "gamefiles/text_file_helpers.h"
#include "gamefiles/unit_files.h"
#include "gamefiles/unit_keys.h"
#include "platform/io.h"
#include "platform/real_failures.h"
#include "platform/scratch_dir.h"

namespace vexlor {
namespace {

using filetest::FileBytes;
using filetest::PutFile;
using testing::Le32;
using testing::ScratchDir;

// A profile as the games write it: chunk id, name, team name, GUID and
// appearance bytes.
std::string Profile(const std::string& name, const std::string& team = "Red Team") {
  // The sums pass 255 and wrap in the cast, so the tail mixes control, text and high bytes, and a
  // tail handled as text would likely show. With the name "Sam" and the default team the profile
  // is 4 + 4 + 3 + 4 + 8 + 48 = 71 bytes long.
  std::string guid, appearance;
  for (int i = 0; i < 16; ++i) guid += static_cast<char>(0xA0 + i * 7);
  for (int i = 0; i < 32; ++i) appearance += static_cast<char>(i * 13 + 1);
  return "PLC4" + Le32(static_cast<std::uint32_t>(name.size())) + name +
         Le32(static_cast<std::uint32_t>(team.size())) + team + guid + appearance;
}

// The name begins at byte 8, after the chunk id and its length. The rest, from the length of the
// team name on, is what a write has to carry over: for "Serious" it begins at byte 15. name_length
// must be the length stored in the profile, or the cut falls in the wrong place.
std::string TailOf(const std::string& profile, std::size_t name_length) {
  return profile.substr(8 + name_length);
}

struct ProfileFixture : ::testing::Test {
  ScratchDir dir;
  UnitKeys keys;
  UnitFiles files{keys};

  std::string Read(const std::string& path) {
    // Starts with a text that no profile here holds, so a read that leaves the name alone fails
    // the caller's comparison.
    std::string name = "not cleared";
    EXPECT_TRUE(files.ReadPlayerFile(path, name)) << path;
    return name;
  }
};

TEST_F(ProfileFixture, ARealisticProfileWrittenBackWithTheSameNameIsUnchanged) {
  const std::string path = dir.Path("Player0.plr");
  const std::string original = Profile("^cff8000Sam^r ^f5Stone");
  PutFile(path, original);

  EXPECT_EQ(Read(path), "^cff8000Sam^r ^f5Stone");
  EXPECT_EQ(files.ProfileHeader.HeadWord, 0x34434C50u);  // "PLC4"
  // 22 is the length of the name with its tags, which are stored as plain characters.
  EXPECT_EQ(files.ProfileTail, TailOf(original, 22));
  EXPECT_EQ(files.profileSource.path, path);
  EXPECT_TRUE(files.profileSource.ok);

  files.WritePlayerFile(path, "^cff8000Sam^r ^f5Stone");
  EXPECT_EQ(FileBytes(path), original);
}

TEST_F(ProfileFixture, ALongerNameMovesTheTailIntact) {
  const std::string path = dir.Path("Player1.plr");
  const std::string original = Profile("Serious");
  PutFile(path, original);
  Read(path);

  files.WritePlayerFile(path, "Seriousabc");
  const std::string written = FileBytes(path);
  // The name grows from 7 to 10 bytes, and the file by the same 3. The tail therefore begins at 8
  // + 10 = 18.
  EXPECT_EQ(written.size(), original.size() + 3);
  EXPECT_EQ(written.substr(4, 4), Le32(10));
  EXPECT_EQ(written.substr(8, 10), "Seriousabc");
  EXPECT_EQ(written.substr(18), TailOf(original, 7));
  // The write also updates the header in memory, which is checked here before the next read would
  // load it from the file.
  EXPECT_EQ(files.ProfileHeader.NameLength, 10u);
  EXPECT_EQ(Read(path), "Seriousabc");
}

TEST_F(ProfileFixture, NamesOfEveryByteValueButTheLineBreaksAndNulSurvive) {
  const std::string path = dir.Path("Player2.plr");
  const std::string original = Profile("Sam");
  PutFile(path, original);
  Read(path);
  std::string low, high;
  for (int b = 0; b < 128; ++b)
    if (b != 0 && b != '\n' && b != '\r') low += static_cast<char>(b);
  for (int b = 128; b < 256; ++b) high += static_cast<char>(b);
  // The three names are written one after another over the same file, the empty one last. The tail
  // expected each time is still that of the first profile.
  for (const std::string& name : {low, high, std::string()}) {
    files.WritePlayerFile(path, name);
    EXPECT_EQ(FileBytes(path),
              "PLC4" + Le32(static_cast<std::uint32_t>(name.size())) + name + TailOf(original, 3));
    EXPECT_EQ(Read(path), name);
  }
  // The game cuts a name at a NUL byte, and a name is one line: refused as
  // the other writers refuse them, the file and the kept state unchanged.
  const std::string before = FileBytes(path);
  using namespace std::string_literals;
  // "\0"s is one NUL byte. Without the suffix it would be the empty name, which is accepted.
  for (const std::string& name : {"a\nb"s, "a\r"s, "\0"s}) {
    EXPECT_THROW(files.WritePlayerFile(path, name), IoError);
    EXPECT_EQ(FileBytes(path), before);
  }
  // Still the length of the empty name, the last one accepted. A refused name must not reach the
  // header, or it would no longer agree with the file.
  EXPECT_EQ(files.ProfileHeader.NameLength, 0u);
}

TEST_F(ProfileFixture, ANameOfAnyLengthTheFileHoldsIsRead) {
  const std::string path = dir.Path("Player3.plr");
  PutFile(path, Profile("Sam"));
  Read(path);
  // These lengths need more than one length byte. Stored in a single byte, 256 would become 0 and
  // 300 would become 44, and the read would take the wrong number of bytes as the name.
  for (const std::size_t length : {256u, 300u, 5000u}) {
    const std::string name(length, 'x');
    files.WritePlayerFile(path, name);
    EXPECT_EQ(FileBytes(path).substr(4, 4), Le32(static_cast<std::uint32_t>(length)));
    EXPECT_EQ(Read(path), name);
  }
}

// Every format check, read after a good profile so the kept state shows what
// each outcome replaces.
TEST_F(ProfileFixture, FormatChecksDecideWhatIsKept) {
  const std::string before_path = dir.Path("Player0.plr");
  // The name has 6 bytes, which is the header length expected in the rows where the file is turned
  // down before its header is kept.
  const std::string before = Profile("Before");
  PutFile(before_path, before);

  // A refusal is a false return, and kIoError is a throw. Both leave the name empty.
  enum Outcome { kRead, kRefused, kIoError };
  // The rows show how far a read gets. Eight bytes or fewer leave the earlier profile whole. A
  // longer file replaces the header first, so a length with the top bit set or a name past the end
  // leaves the new header beside the old tail, and the source marked as not ok. With 300 bytes
  // after a length of 256, the name takes 256 and the tail the other 44.
  struct Case {
    const char* what;
    std::string bytes;
    Outcome outcome;
    std::string name;                 // when read
    std::optional<std::string> tail;  // the tail kept afterwards, when it comes from the file
    std::uint32_t name_length;        // the header kept afterwards
    bool header_replaced;
    std::optional<bool> source_ok;  // nullopt: the source is still the earlier profile
  } cases[] = {
      {"nine bytes, empty name", "HEAD" + Le32(0) + "t", kRead, "", "t", 0, true, true},
      {"255-byte name", "HEAD" + Le32(255) + std::string(255, 'n') + "tail", kRead, std::string(255, 'n'),
       "tail", 255, true, true},
      {"name up to the end, no tail", "HEAD" + Le32(2) + "ab", kRead, "ab", "", 2, true, true},
      {"eight bytes", "HEAD" + Le32(0), kRefused, "", std::nullopt, 6, false, std::nullopt},
      {"empty file", "", kRefused, "", std::nullopt, 6, false, std::nullopt},
      {"length 256", "HEAD" + Le32(256) + std::string(300, 'n'), kRead, std::string(256, 'n'),
       std::string(44, 'n'), 256, true, true},
      {"top bit set", "HEAD" + Le32(0x80000001u) + "abc", kRefused, "", std::nullopt, 0x80000001u, true,
       false},
      {"name past the end", "HEAD" + Le32(20) + "short", kIoError, "", std::nullopt, 20, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Puts the same earlier profile in place before each row, since the row before may have
    // replaced parts of it.
    Read(before_path);
    const std::string path = dir.Path("Player1.plr");
    PutFile(path, c.bytes);
    std::string name = "not cleared";
    if (c.outcome == kIoError) {
      try {
        files.ReadPlayerFile(path, name);
        ADD_FAILURE() << "no error";
      } catch (const IoError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot read \"" + path + "\": unexpected end of file");
      }
    } else {
      EXPECT_EQ(files.ReadPlayerFile(path, name), c.outcome == kRead);
    }
    EXPECT_EQ(name, c.name);
    // The two numbers are "HEAD" and "PLC4" read as little-endian words, so they tell whose header
    // is kept.
    EXPECT_EQ(files.ProfileHeader.HeadWord, c.header_replaced ? 0x44414548u : 0x34434C50u);
    EXPECT_EQ(files.ProfileHeader.NameLength, c.name_length);
    EXPECT_EQ(files.ProfileTail, c.tail ? *c.tail : TailOf(before, 6));
    if (c.source_ok) {
      EXPECT_EQ(files.profileSource.path, path);
      EXPECT_EQ(files.profileSource.ok, *c.source_ok);
    } else {
      // The file was turned down before it became the source, so the earlier profile could still
      // be written to its own path.
      EXPECT_EQ(files.profileSource.path, before_path);
      EXPECT_TRUE(files.profileSource.ok);
    }
  }
}

TEST_F(ProfileFixture, AnEmptyPathOrAMissingFileKeepsTheEarlierProfile) {
  const std::string path = dir.Path("Player0.plr");
  PutFile(path, Profile("Kept"));
  Read(path);
  std::string name = "x";
  EXPECT_FALSE(files.ReadPlayerFile("", name));
  EXPECT_EQ(name, "");
  const std::string missing = dir.Path("Player7.plr");
  try {
    files.ReadPlayerFile(missing, name);
    ADD_FAILURE() << "no error";
  } catch (const IoError& e) {
    EXPECT_PRED3(filetest::IoMessageIs, e.what(), "Cannot open \"" + missing + "\" for reading",
                 "No such file or directory");
  }
  // 4 is the length of "Kept". A file that cannot be opened changes none of the kept state, unlike
  // one that ends in the middle of its name.
  EXPECT_EQ(files.ProfileHeader.NameLength, 4u);
  EXPECT_EQ(files.profileSource.path, path);
  EXPECT_TRUE(files.profileSource.ok);
}

TEST_F(ProfileFixture, AReadOnlyProfileReadsButIsNeverWritten) {
  const std::string path = dir.Path("Player4.plr");
  const std::string original = Profile("Locked");
  PutFile(path, original);
  // Comes after PutFile, which has to write the file first.
  filetest::MakeReadOnly(path);
  EXPECT_EQ(Read(path), "Locked");
  EXPECT_THROW(files.WritePlayerFile(path, "Changed"), IoError);
  EXPECT_EQ(FileBytes(path), original);
}

TEST_F(ProfileFixture, WritesIntoAFileNotReadSuccessfullyAreRefused) {
  const std::string good = dir.Path("Player0.plr");
  const std::string bad = dir.Path("Player1.plr");
  const std::string truncated = dir.Path("Player2.plr");
  const std::string unread = dir.Path("Player5.plr");
  PutFile(good, Profile("Good"));
  // As a signed number this length is negative, so the read returns false. The length of 50 in the
  // next file is valid but has just 3 bytes behind it, so that read throws.
  PutFile(bad, "HEAD" + Le32(0x80000000u) + "xyz");
  PutFile(truncated, "HEAD" + Le32(50) + "xyz");
  // A well-formed profile, so the path that differs from the last read is the reason its row is
  // refused.
  PutFile(unread, Profile("Other"));

  struct Case {
    const char* what;
    std::function<void(UnitFiles&)> before;
    std::string target;
  } cases[] = {
      {"nothing read yet", [](UnitFiles&) {}, good},
      {"another profile read last",
       [&](UnitFiles& f) {
         std::string n;
         f.ReadPlayerFile(good, n);
       },
       unread},
      {"refused length",
       [&](UnitFiles& f) {
         std::string n;
         f.ReadPlayerFile(bad, n);
       },
       bad},
      {"read failed part way",
       [&](UnitFiles& f) {
         std::string n;
         EXPECT_THROW(f.ReadPlayerFile(truncated, n), IoError);
       },
       truncated},
      {"empty path",
       [&](UnitFiles& f) {
         std::string n;
         f.ReadPlayerFile(good, n);
       },
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row starts from a UnitFiles that has read nothing, so the row's own step alone sets the
    // state.
    UnitFiles fresh{keys};
    c.before(fresh);
    // The empty path names no file, so that row has no bytes to compare and checks the throw
    // alone.
    const std::string on_disk = c.target.empty() ? "" : FileBytes(c.target);
    EXPECT_THROW(fresh.WritePlayerFile(c.target, "Intruder"), IoError);
    if (!c.target.empty()) {
      EXPECT_EQ(FileBytes(c.target), on_disk);
    }
  }
  EXPECT_EQ(dir.Names().size(), 4u);  // nothing created, no temporary file left
}

#ifndef _WIN32
TEST_F(ProfileFixture, AWriteStoppedByTheFileSizeLimitLeavesTheOldProfile) {
  const std::string path = dir.Path("Player6.plr");
  const std::string original = Profile("Sam");
  PutFile(path, original);
  Read(path);
  const auto outcome =
      filetest::WithFileSizeLimit(64, [&] { files.WritePlayerFile(path, std::string(40, 'L')); });
  EXPECT_TRUE(outcome.ioError) << outcome.message;
  EXPECT_EQ(FileBytes(path), original);
  EXPECT_EQ(dir.Names(), std::set<std::string>{"Player6.plr"});
}

#endif  // !_WIN32

}  // namespace
}  // namespace vexlor
