// The check after a crash half way through an in-place write, shared by the
// tests of both systems (each crashes its own way).
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/io.h"
#include "platform/scratch_dir.h"

namespace vexlor::filetest {

// After a crash half way through writing "q3config.cfg" in place (a file
// that also has the name "second.cfg"), whose content was `old` and now
// starts with `torn`: a complete copy of `old` lies beside it, and the next
// writer's clean-up puts the old content back (under both names) and removes
// the copy.
inline void ExpectTornFilePutRight(const testing::ScratchDir& dir, const std::string& old,
                                   const std::string& torn) {
  const std::string path = dir.Path("q3config.cfg");
  EXPECT_EQ(testing::ReadAll(path).substr(0, torn.size()), torn);
  std::string copy;
  for (const std::string& name : dir.Names())
    if (name != "q3config.cfg" && name != "second.cfg") copy = name;
  ASSERT_NE(copy, "");
  EXPECT_EQ(testing::ReadAll(dir.Path(copy)), old);
  {
    AtomicFileWriter next(path);  // not committed
    EXPECT_EQ(testing::ReadAll(path), old);
  }
  EXPECT_EQ(testing::ReadAll(dir.Path("second.cfg")), old);
  EXPECT_EQ(dir.Names(), (std::set<std::string>{"q3config.cfg", "second.cfg"}));
}

}  // namespace vexlor::filetest
