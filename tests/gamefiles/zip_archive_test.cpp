// Zip archives (.pk3 files) read as the engines' file system finds files in
// them, and every archive the program cannot read with certainty refused
// with a message naming it and why.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamefiles/inflate.h"
#include "gamefiles/zip_archive.h"
#include "gamefiles/zip_maker.h"
#include "platform/io.h"
#include "platform/scratch_dir.h"

namespace vexlor {
namespace {

using namespace std::string_literals;
using ::testing::HasSubstr;
using testing::ScratchDir;
using testing::ZipBytes;
using testing::ZipItem;

const std::string kConfig = "seta name \"Zip\"\nseta rate \"25000\"\nseta name \"Zip\"\nseta snaps 20\n";

TEST(InflateTest, UnpacksEveryBlockKindAndBoundsItsOutput) {
  const std::string repeated = std::string(70000, 'a') + kConfig + kConfig;
  for (const std::string& text : {std::string(), kConfig, repeated}) {
    const Inflated fixed = Inflate(testing::Deflate(text), text.size());
    EXPECT_EQ(fixed.fault, nullptr);
    EXPECT_EQ(fixed.bytes, text);
  }
  // A stored block then a fixed one; a dynamic block (zlib's, level 9).
  const std::string stored = std::string("\x00\x05\x00\xFA\xFF", 5) + "hello" + std::string("\x03\x00", 2);
  EXPECT_EQ(Inflate(stored, 5).bytes, "hello");
  const std::string dynamic =
      "\x3D\xCA\xCB\x09\x80\x30\x10\x00\xD1\x56\xA6\x04\xFF\xC6\x72\x22\xEE\x21\x07\x57\xA3\x2B\x7E\xAA\x57"
      "\x12"
      "\xF0\xF2\x60\x60\xD4\xCF\x82\xFE\xEC\x62\x3E\x93\x72\x0C\x3A\x65\x2E\x6E\x1E\x4A\x2A\x6A\x1A\x5A\x3A"
      "\x7A"
      "\x1C\x03\x05\x91\x13\x61\xC3\xBE\xE3\x20\xB0\xB0\xBE"s;
  EXPECT_EQ(Inflate(dynamic, 100).bytes,
            "name name name seta seta name bind bind x y z 1 2 3 4 5 6 7 8 9 0 q w e r t y u i o p");
  // One byte more than the bound is a fault, also through a back reference.
  EXPECT_STREQ(Inflate(stored, 4).fault, "it unpacks to more bytes than it may have");
  EXPECT_NE(Inflate(testing::Deflate(repeated), repeated.size() - 1).fault, nullptr);

  // Damaged data ends with a fault: cut, a block kind of 3, a length that
  // does not match its complement, a distance before the start.
  const std::string packed = testing::Deflate(kConfig);
  EXPECT_STREQ(Inflate(packed.substr(0, packed.size() / 2), 1000).fault, "the packed data ends early");
  EXPECT_STREQ(Inflate(std::string("\x07", 1), 1000).fault, "the packed data is damaged");
  EXPECT_STREQ(Inflate(std::string("\x01\x05\x00\xFA\xFE", 5) + "hello", 1000).fault,
               "the packed data is damaged");
  testing::BitWriter back;
  back.Put(1, 1);
  back.Put(1, 2);
  back.Code(1, 7);  // length 3
  back.Code(0, 5);  // distance 1, with nothing before it
  EXPECT_STREQ(Inflate(back.Done(), 1000).fault, "the packed data is damaged");
  EXPECT_EQ(Crc32("123456789"), 0xCBF43926u);
}

class ZipArchiveTest : public ::testing::Test {
 protected:
  std::string Put(const std::string& bytes) { return dir.Write("x.pk3", bytes); }
  // The reason an archive is refused, opened and with `entry` read.
  std::string Refusal(const std::string& bytes, const std::string& entry = "autoexec.cfg") {
    const std::string path = Put(bytes);
    try {
      ZipArchive archive(path);
      const ZipEntry* found = archive.Find(entry);
      if (!found) return "not found";
      archive.Read(*found, 4096);
    } catch (const IoError& e) {
      EXPECT_THAT(e.what(), HasSubstr(path));
      return e.what();
    }
    return {};
  }

  ScratchDir dir;
};

TEST_F(ZipArchiveTest, FindsEntriesAsTheEnginesDoAndReadsThemStoredOrDeflated) {
  const std::string zip = ZipBytes({{"Scripts\\Mine.CFG", kConfig, true},
                                    {"autoexec.cfg", "seta name \"First\"\n"},
                                    {"AUTOEXEC.CFG", "seta name \"Last\"\n", true},
                                    {"maps/", ""}});
  // Bytes before the archive (a program it was appended to) move it all.
  ZipArchive archive(Put("MZ-some-program-" + zip));
  ASSERT_EQ(archive.Entries().size(), 4u);
  const ZipEntry* mine = archive.Find("scripts/mine.cfg");
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(archive.Read(*mine, kConfig.size()), kConfig);
  // Of two entries named alike, the directory's last.
  const ZipEntry* autoexec = archive.Find("autoexec.cfg");
  ASSERT_NE(autoexec, nullptr);
  EXPECT_EQ(autoexec->name, "AUTOEXEC.CFG");
  EXPECT_EQ(archive.Read(*autoexec, 100), "seta name \"Last\"\n");
  EXPECT_EQ(archive.Find("autoexec"), nullptr);
  EXPECT_EQ(archive.Find("scripts:mine.cfg"), mine);
  // An entry larger than the bound is not unpacked.
  EXPECT_THROW(archive.Read(*mine, kConfig.size() - 1), IoError);
}

TEST_F(ZipArchiveTest, RefusesDamagedAndHostileArchives) {
  using testing::DirectoryOf;
  using testing::EndOf;
  using testing::Spoilt;
  const std::string stored = ZipBytes({{"autoexec.cfg", kConfig}});
  const std::string deflated = ZipBytes({{"autoexec.cfg", kConfig, true}});
  const std::string two = ZipBytes({{"a.cfg", kConfig}, {"autoexec.cfg", kConfig}});
  const std::size_t entry = DirectoryOf(stored);  // the first directory entry
  const std::size_t secondEntry = DirectoryOf(two) + 46 + 5;
  // A zip bomb: a deflated entry of 100 MB of zeros (about 100 KB packed).
  std::string bomb = ZipBytes({{"autoexec.cfg", std::string(1 << 20, '\0'), true}});
  bomb = Spoilt(bomb, DirectoryOf(bomb) + 24, 100u << 20, 4);
  struct Case {
    const char* what;
    std::string bytes;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"too short", "PK", "too short"},
      {"no end record", std::string(100, 'x'), "no zip archive"},
      {"cut in its data", stored.substr(20), "its directory lies beyond its end"},
      {"cut in its directory", stored.substr(0, entry + 10) + stored.substr(EndOf(stored)),
       "its directory lies beyond its end"},
      {"parts", Spoilt(stored, EndOf(stored) + 4, 1, 2), "spread over several files"},
      {"ZIP64", Spoilt(stored, EndOf(stored) + 16, 0xFFFFFFFF, 4), "ZIP64"},
      {"ZIP64 entry", Spoilt(stored, entry + 20, 0xFFFFFFFF, 4), "ZIP64"},
      {"more entries than the directory holds",
       Spoilt(Spoilt(stored, EndOf(stored) + 8, 9, 2), EndOf(stored) + 10, 9, 2), "cut short"},
      {"a directory entry's name beyond it", Spoilt(stored, entry + 28, 4000, 2), "directory is damaged"},
      {"a directory entry of another kind", Spoilt(stored, entry, 0x12345678, 4), "directory is damaged"},
      {"data beyond the directory", Spoilt(stored, entry + 20, 5000, 4), "overlaps its directory"},
      {"entries that overlap", Spoilt(two, secondEntry + 42, 10, 4), "overlaps the entry"},
      {"two entries on one header", Spoilt(two, secondEntry + 42, 0, 4), "overlaps the entry"},
      {"a local header of another kind", Spoilt(stored, 0, 0x12345678, 4),
       "header in the archive is damaged"},
      {"a local header's name that runs into the directory",
       Spoilt(two, 30 + 5 + kConfig.size() + 26, 200, 2), "overlaps the next entry"},
      {"encrypted", Spoilt(stored, entry + 8, 1, 2), "encrypted"},
      {"another method", Spoilt(Spoilt(stored, entry + 10, 12, 2), 8, 12, 2), "method 12"},
      {"stored sizes that differ", Spoilt(stored, entry + 24, 5, 4), "sizes"},
      {"a wrong check sum", Spoilt(stored, entry + 16, 1234, 4), "check sum"},
      {"a zip bomb", bomb, "more than the 4096 bytes"},
      {"deflated data longer than its size", Spoilt(deflated, DirectoryOf(deflated) + 24, 10, 4),
       "more bytes than it may have"},
      {"deflated data shorter than its size",
       Spoilt(deflated, DirectoryOf(deflated) + 24, kConfig.size() + 1, 4), "another size"},
      {"damaged deflated data", Spoilt(deflated, 30 + 12, 0xFF, 1), "packed data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_THAT(Refusal(c.bytes), HasSubstr(c.reason));
  }
  // The archive unspoilt is read.
  EXPECT_EQ(Refusal(stored), "");
  EXPECT_EQ(Refusal(deflated), "");
  EXPECT_EQ(Refusal(two), "");
}

}  // namespace
}  // namespace vexlor
