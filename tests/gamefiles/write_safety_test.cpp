// The writers against files that changed, were relinked or turned into
// special files after they were read, and against output their readers
// would refuse: every refusal comes before the BeforeWrite step (the backup).
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "gamefiles/text_file_helpers.h"
#include "gamefiles/unit_files.h"
#include "platform/io.h"
#include "platform/real_failures.h"
#include "platform/scratch_dir.h"

namespace vexlor {
namespace {

using filetest::FileBytes;
using filetest::PutFile;
using testing::Le32;
using testing::ScratchDir;

std::string Profile(const std::string& name) {
  return "PLC4" + Le32(std::uint32_t(name.size())) + name + "tail";
}

constexpr const char* kControls =
    "Button\n Name: QELT Talk Hi\n Key1: H\n Key2: None\r\n Pressed:  say(\"Hi\");\r\n Released: ;\r\n";
constexpr const char* kConfig = "bind x y\r\nseta name \"Old\"\r\n";

// One file kind: its name, its content, how it is read and how it is written.
struct Kind {
  const char* file;
  std::string bytes;
  std::function<void(UnitFiles&, const std::string&)> read;
  std::function<bool(UnitFiles&, const std::string&, const BeforeWrite&)> write;
};

std::vector<Kind> Kinds() {
  return {
      {"Player0.plr", Profile("Old"),
       [](UnitFiles& f, const std::string& p) {
         std::string name;
         ASSERT_TRUE(f.ReadPlayerFile(p, name));
       },
       [](UnitFiles& f, const std::string& p, const BeforeWrite& b) {
         return f.WritePlayerFile(p, "New", b);
       }},
      {"controls0.ctl", kControls,
       [](UnitFiles& f, const std::string& p) { ASSERT_TRUE(f.ReadControlsFile(p)); },
       [](UnitFiles& f, const std::string& p, const BeforeWrite& b) { return f.WriteControlsFile(p, b); }},
      {"q3config.cfg", kConfig,
       [](UnitFiles& f, const std::string& p) {
         std::string name;
         ASSERT_TRUE(f.ReadConfigFile(p, name));
       },
       [](UnitFiles& f, const std::string& p, const BeforeWrite& b) {
         return f.WriteConfigFile(p, "New", b);
       }},
  };
}

// A BeforeWrite step that records its calls and answers `go`.
struct Step {
  bool go = true;
  std::vector<bool> calls;  // the `changed` of each call
  BeforeWrite Get() {
    return [this](const std::string&, bool changed) {
      calls.push_back(changed);
      return go;
    };
  }
};

TEST(WriteSafety, AFileChangedSinceItWasReadIsWrittenOnlyWhenTheStepSaysSo) {
  for (const Kind& kind : Kinds()) {
    SCOPED_TRACE(kind.file);
    ScratchDir dir;
    const std::string path = dir.Write(kind.file, kind.bytes);
    UnitKeys keys;
    UnitFiles files(keys);
    kind.read(files, path);
    // Unchanged: the step is told so and the file written.
    Step step;
    EXPECT_TRUE(kind.write(files, path, step.Get()));
    EXPECT_EQ(step.calls, std::vector<bool>{false});
    // The write's own result counts as what was read: a second write asks nothing.
    const std::string written = FileBytes(path);
    EXPECT_TRUE(kind.write(files, path, step.Get()));
    EXPECT_EQ(step.calls, (std::vector<bool>{false, false}));

    // Another program writes it (the same size, later).
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::string theirs = written;
    theirs[theirs.size() - 1] = '!';
    PutFile(path, theirs);
    // Without a step, the writer refuses.
    try {
      kind.write(files, path, {});
      ADD_FAILURE() << "no error";
    } catch (const IoError& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot write \"" + path + "\": it has changed since it was read");
    }
    // The step answers No: nothing is written.
    step.go = false;
    EXPECT_FALSE(kind.write(files, path, step.Get()));
    EXPECT_EQ(step.calls.back(), true);
    EXPECT_EQ(FileBytes(path), theirs);
    // Yes: written.
    step.go = true;
    EXPECT_TRUE(kind.write(files, path, step.Get()));
    EXPECT_EQ(step.calls.back(), true);
    EXPECT_EQ(FileBytes(path), written);
    EXPECT_EQ(dir.Names(), std::set<std::string>{kind.file});
  }
}

#ifndef _WIN32
TEST(WriteSafety, AFileReplacedByALinkToAnotherFileIsNeverWrittenThrough) {
  for (const Kind& kind : Kinds()) {
    SCOPED_TRACE(kind.file);
    ScratchDir dir;
    const std::string path = dir.Write(kind.file, kind.bytes);
    const std::string elsewhere = dir.Write("elsewhere", "someone else's file");
    UnitKeys keys;
    UnitFiles files(keys);
    kind.read(files, path);
    std::filesystem::remove(path);
    std::filesystem::create_symlink(elsewhere, path);
    Step step;
    try {
      kind.write(files, path, step.Get());
      ADD_FAILURE() << "no error";
    } catch (const IoError& e) {
      EXPECT_EQ(
          std::string(e.what()),
          "Cannot write \"" + path + "\": it has been replaced by a link to another file since it was read");
    }
    EXPECT_TRUE(step.calls.empty());  // no backup was made
    EXPECT_EQ(FileBytes(elsewhere), "someone else's file");
    EXPECT_TRUE(std::filesystem::is_symlink(path));
  }
}

TEST(WriteSafety, APipeInPlaceOfAGameFileIsRefusedWithoutWaiting) {
  for (const Kind& kind : Kinds()) {
    SCOPED_TRACE(kind.file);
    ScratchDir dir;
    const std::string path = dir.Path(kind.file);
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    // Read: in a child, which a broken program would leave blocked for good.
    auto outcome = filetest::RunGuarded([&] {
      UnitKeys keys;
      UnitFiles files(keys);
      kind.read(files, path);
    });
    EXPECT_EQ(outcome.message, "Cannot open \"" + path + "\" for reading: it is a pipe, not a regular file");

    // Read well, then replaced by a pipe: the write refuses before its step.
    outcome = filetest::RunGuarded([&] {
      std::filesystem::remove(path);
      PutFile(path, kind.bytes);
      UnitKeys keys;
      UnitFiles files(keys);
      kind.read(files, path);
      std::filesystem::remove(path);
      if (::mkfifo(path.c_str(), 0644) != 0) throw std::runtime_error("mkfifo");
      kind.write(files, path, [](const std::string&, bool) -> bool { throw std::runtime_error("step ran"); });
    });
    EXPECT_EQ(outcome.message, "Cannot write \"" + path + "\": it is a pipe, not a regular file");
    // The backup copy refuses a pipe as its source too.
    outcome = filetest::RunGuarded([&] { CopyBinaryFile(path, path + "_Backup"); });
    EXPECT_EQ(outcome.message, "Cannot open \"" + path + "\" for reading: it is a pipe, not a regular file");
    EXPECT_EQ(dir.Names(), std::set<std::string>{kind.file});
  }
}
#endif  // !_WIN32

TEST(WriteSafety, AWriterNeverWritesATextFileItsReaderWouldRefuse) {
  // A controls file of the largest size read, and a talk action added to it.
  ScratchDir dir;
  const std::string path = dir.Write("controls0.ctl", std::string(MaxTextFileSize - 1, 'x') + "\n");
  UnitKeys keys;
  UnitFiles files(keys);
  ASSERT_TRUE(files.ReadControlsFile(path));
  keys.AddTalk("QELT Talk Hi", "H", "Hi");
  Step step;
  try {
    files.WriteControlsFile(path, step.Get());
    ADD_FAILURE() << "no error";
  } catch (const IoError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot write \"" + path + "\": it would be too large (over 32 MB)");
  }
  EXPECT_TRUE(step.calls.empty());
  EXPECT_EQ(dir.Names(), std::set<std::string>{"controls0.ctl"});
  // Without it the file keeps its size, and reads back.
  ASSERT_TRUE(files.ReadControlsFile(path));
  EXPECT_TRUE(files.WriteControlsFile(path, step.Get()));
  ASSERT_TRUE(files.ReadControlsFile(path));
  EXPECT_EQ(files.OtherLines.size(), 1u);
}

}  // namespace
}  // namespace vexlor
