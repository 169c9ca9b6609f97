/*
 * Checks where the program looks for its own folder and the user's settings, how folders are made
 * and probed, and how a built path is matched to names on disk that differ in letter case. Real
 * folders are made in a ScratchDir and the results compared as exact strings. Two tests change
 * state of the whole process, the environment and the current folder, and put it back at their
 * end.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/io.h"
#include "platform/scratch_dir.h"

namespace vexlor {
namespace {

using testing::ScratchDir;

TEST(Paths, AppDirIsTheFolderOfTheRunningProgram) {
  const std::string dir = AppDir();
  // Stops the test here, because back() on an empty string is undefined.
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.back(), kPathSeparator);
  EXPECT_TRUE(FolderExists(dir));
  EXPECT_TRUE(std::filesystem::path(dir).is_absolute());
}

TEST(Paths, CreateFoldersMakesEveryMissingLevel) {
  ScratchDir dir;
  const std::string deep = dir.Path("a") + kPathSeparator + "b" + kPathSeparator + "c";
  CreateFolders(deep);
  EXPECT_TRUE(FolderExists(deep));
  EXPECT_TRUE(IsFolderWritable(deep));
  // A second call on an existing folder must not raise an error.
  CreateFolders(deep);  // already there
  const std::string file = dir.Write("file", "x");
  EXPECT_FALSE(FolderExists(file));
  // A plain file stands where a parent folder is needed, so no level below it can be made.
  EXPECT_THROW(CreateFolders(file + kPathSeparator + "sub"), IoError);
  EXPECT_FALSE(IsFolderWritable(dir.Path("missing")));
}

#ifndef _WIN32

TEST(Paths, UserConfigDirFollowsXdgConfigHome) {
  const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
  // Copied, because the setenv calls below may invalidate the pointer from getenv.
  const std::string saved = oldXdg ? oldXdg : "";
  ::setenv("XDG_CONFIG_HOME", "/cfg/here", 1);
  EXPECT_EQ(UserConfigDir(), "/cfg/here/");
  ::setenv("XDG_CONFIG_HOME", "relative", 1);  // ignored, as the XDG rules say
  // HOME must be set for this test, since a std::string cannot be built from a null pointer.
  EXPECT_EQ(UserConfigDir(), std::string(std::getenv("HOME")) + "/.config/");
  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(UserConfigDir(), std::string(std::getenv("HOME")) + "/.config/");
  if (oldXdg) ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
}

// Needs a file system that tells upper from lower case: q3config.cfg and Q3CONFIG.CFG must be two
// files.
TEST(Paths, BuiltNamesFindFilesWhoseLetterCaseDiffers) {
  ScratchDir dir;
  const std::string root = dir.Root() + "/";
  dir.Write("Sam/Players/Player0.plr", "");
  dir.Write("Sam/Controls/Controls0.ctl", "");
  dir.Write("Q3/baseq3/q3config.cfg", "");
  dir.Write("Q3/baseq3/Q3CONFIG.CFG", "");
  // BaseQ3 sorts before baseq3, since 'B' is 0x42 and 'b' is 0x62. The q3/baseq3 case therefore
  // shows that an exact name beats an earlier one at each level.
  dir.Write("Q3/BaseQ3/other.cfg", "");
  dir.Write("Acc/\xC3\xA9t\xC3\xA9.cfg", "");
  struct Case {
    std::string built;
    std::string found;
  };
  const Case cases[] = {
      {root + "Sam/Players/Player0.plr", root + "Sam/Players/Player0.plr"},
      {root + "Sam/Controls/controls0.ctl", root + "Sam/Controls/Controls0.ctl"},
      {root + "sam/players/PLAYER0.PLR", root + "Sam/Players/Player0.plr"},
      {root + "Sam/Players//Player0.plr", root + "Sam/Players//Player0.plr"},      // exact match wins
      {root + "sam/players//player0.plr", root + "Sam/Players//Player0.plr"},      // separators kept
      {root + "Sam/Controls/controls1.ctl", root + "Sam/Controls/controls1.ctl"},  // no match: as built
      {root + "q3/baseq3/q3config.cfg", root + "Q3/baseq3/q3config.cfg"},
      {root + "Q3/baseq3/q3Config.cfg", root + "Q3/baseq3/Q3CONFIG.CFG"},  // first in byte order
      {root + "Sam/Players/", root + "Sam/Players/"},
      {root + "SAM/PLAYERS/", root + "Sam/Players/"},
      {root + "Acc/\xC3\x89T\xC3\x89.cfg", root + "Acc/\xC3\x89T\xC3\x89.cfg"},  // only A to Z fold
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ResolveBuiltPath(c.built), c.found) << c.built;
  EXPECT_TRUE(FileExists(ResolveBuiltPath(root + "SAM/controls/controls0.ctl")));

  // An empty game folder gives a name relative to the current folder.
  const auto old = std::filesystem::current_path();
  std::filesystem::current_path(root + "Sam");
  EXPECT_EQ(ResolveBuiltPath("players/player0.plr"), "Players/Player0.plr");
  // Players exists but player1.plr does not, so the whole path comes back as built, not half
  // corrected.
  EXPECT_EQ(ResolveBuiltPath("players/player1.plr"), "players/player1.plr");
  // Goes back before ScratchDir removes the folder that is still the current one.
  std::filesystem::current_path(old);
}

#endif

}  // namespace
}  // namespace vexlor
