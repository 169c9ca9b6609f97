// A Wine prefix in a scratch folder for one test: the fixture registry,
// drive links "c:" (the prefix's own drive_c), "d:" (a folder elsewhere) and
// "z:" (the root), and WINEPREFIX pointing at it while the test runs.
#pragma once
#ifndef _WIN32

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/scratch_dir.h"

namespace vexlor::testing {

class WinePrefixTest : public ::testing::Test {
 protected:
  void SetUp() override {
    prefix_ = dir_.Root() + "/prefix/";
    dir_.Write("prefix/system.reg", ReadAll(VEXLOR_FIXTURES "/wine/system.reg"));
    dir_.Write("prefix/drive_c/Games/Serious Sam/Players/Player0.plr", "");
    dir_.Write(
        "prefix/drive_c/Spiele/Gr\xC3\xB6\xC3\x9F"
        "e/x",
        "");
    dir_.Write("elsewhere/Castle/WolfMP.exe", "");
    std::filesystem::create_directories(prefix_ + "dosdevices");
    std::filesystem::create_directory_symlink("../drive_c", prefix_ + "dosdevices/c:");
    std::filesystem::create_directory_symlink(dir_.Path("elsewhere"), prefix_ + "dosdevices/d:");
    std::filesystem::create_directory_symlink("/", prefix_ + "dosdevices/z:");
    drive_c_ = std::filesystem::canonical(prefix_ + "drive_c").string();
    const char* old = std::getenv("WINEPREFIX");
    if (old) oldPrefix_ = old;
    ::setenv("WINEPREFIX", prefix_.c_str(), 1);
  }
  void TearDown() override {
    if (oldPrefix_) {
      ::setenv("WINEPREFIX", oldPrefix_->c_str(), 1);
    } else {
      ::unsetenv("WINEPREFIX");
    }
  }

  ScratchDir dir_;
  std::string prefix_;
  std::string drive_c_;
  std::optional<std::string> oldPrefix_;
};

}  // namespace vexlor::testing

#endif
