// The writers against files that changed, were relinked or turned into
// special files after they were read, and against output their readers
// would refuse: every refusal comes before the BeforeWrite step (the backup).
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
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
#include "platform/system_hooks.h"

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

// Another copy of the program (or the game) saves the file while this one
// saves it too: before this one's look, or after it and before the
// replacement. Either way this one asks; a No keeps the other's file, a Yes
// writes over it after a fresh step (and backup). In place as well.
TEST(WriteSafety, AnotherSaveAtAnyMomentIsAskedAbout) {
  enum When { kBeforeTheLook, kAfterTheLook };
  for (const Kind& kind : Kinds()) {
    for (const bool inPlace : {false, true}) {
      for (const When when : {kBeforeTheLook, kAfterTheLook}) {
        for (const bool yes : {false, true}) {
          SCOPED_TRACE(std::string(kind.file) + (inPlace ? " in place" : " by rename") +
                       (when == kBeforeTheLook ? ", before the look" : ", after the look") +
                       (yes ? ", Yes" : ", No"));
          ScratchDir dir;
          const std::string path = dir.Write(kind.file, kind.bytes);
          if (inPlace) std::filesystem::create_hard_link(path, dir.Path("second"));
          UnitKeys keysA, keysB;
          UnitFiles a(keysA), b(keysB);
          kind.read(a, path);
          kind.read(b, path);
          // The other copy's save: it writes a file of its own (here: with an extra byte at its end).
          bool otherSaved = false;
          std::string theirs;
          auto otherSaves = [&] {
            ASSERT_TRUE(kind.write(b, path, {}));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            theirs = FileBytes(path) + "\n";
            PutFile(path, theirs);
            otherSaved = true;
          };
          if (when == kBeforeTheLook) otherSaves();
          std::vector<bool> calls;
          const bool wrote = kind.write(a, path, [&](const std::string&, bool changed) {
            calls.push_back(changed);
            if (!otherSaved) {
              otherSaves();  // after this look: the step (the backup) runs meanwhile
              return true;
            }
            return !changed || yes;
          });
          EXPECT_EQ(calls.back(), true);
          EXPECT_EQ(wrote, yes);
          EXPECT_EQ(FileBytes(path) == theirs, !yes);
        }
      }
    }
  }
}

#ifndef _WIN32
// A link that still leads to the same name: whatever another program did
// to the file there is a change to ask about. A link that leads elsewhere
// now is refused before the step (no backup is made).
TEST(WriteSafety, ALinkIsRefusedOnlyWhenItLeadsElsewhere) {
  for (const Kind& kind : Kinds()) {
    SCOPED_TRACE(kind.file);
    struct Case {
      const char* what;
      bool linkedAtRead;
      std::function<void(const std::string& path, const std::string& real, const std::string& elsewhere)>
          change;
      bool refused;
    } cases[] = {
        {"the file replaced by a link to another file", false,
         [](const std::string& path, const std::string&, const std::string& elsewhere) {
           std::filesystem::remove(path);
           std::filesystem::create_symlink(elsewhere, path);
         },
         true},
        {"the link pointed elsewhere", true,
         [](const std::string& path, const std::string&, const std::string& elsewhere) {
           std::filesystem::remove(path);
           std::filesystem::create_symlink(elsewhere, path);
         },
         true},
        {"the link's file replaced by rename", true,
         [&](const std::string&, const std::string& real, const std::string&) {
           PutFile(real + ".new", kind.bytes + "\n");
           std::filesystem::rename(real + ".new", real);
         },
         false},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      ScratchDir dir;
      const std::string real = dir.Write(std::string("real_") + kind.file, kind.bytes);
      const std::string elsewhere = dir.Write("elsewhere", "someone else's file");
      const std::string path = dir.Path(kind.file);
      if (c.linkedAtRead) {
        std::filesystem::create_symlink(real, path);
      } else {
        PutFile(path, kind.bytes);
      }
      UnitKeys keys;
      UnitFiles files(keys);
      kind.read(files, path);
      c.change(path, real, elsewhere);
      Step step;
      step.go = false;
      try {
        EXPECT_FALSE(kind.write(files, path, step.Get()));
        EXPECT_FALSE(c.refused);
        EXPECT_EQ(step.calls, std::vector<bool>{true});
      } catch (const IoError& e) {
        EXPECT_TRUE(c.refused);
        EXPECT_EQ(std::string(e.what()),
                  "Cannot write \"" + path +
                      "\": it has been replaced by a link to another file since it was read");
        EXPECT_TRUE(step.calls.empty());  // no backup was made
      }
      EXPECT_EQ(FileBytes(elsewhere), "someone else's file");
      EXPECT_TRUE(std::filesystem::is_symlink(path));
    }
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

// A profile as large as its reader takes; a longer name would make it larger.
TEST(WriteSafety, AProfileItsReaderWouldRefuseIsNeverWritten) {
  ScratchDir dir;
  constexpr std::size_t kLimit = 64u << 20;
  const std::string path = dir.Write("Player0.plr", "PLC4" + Le32(3) + "Old" + std::string(kLimit - 11, 't'));
  UnitKeys keys;
  UnitFiles files(keys);
  std::string name;
  ASSERT_TRUE(files.ReadPlayerFile(path, name));
  Step step;
  try {
    files.WritePlayerFile(path, "Longer", step.Get());
    ADD_FAILURE() << "no error";
  } catch (const IoError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Cannot write \"" + path + "\": it would be too large for a player profile");
  }
  EXPECT_TRUE(step.calls.empty());
  EXPECT_TRUE(files.WritePlayerFile(path, "New", step.Get()));
  ASSERT_TRUE(files.ReadPlayerFile(path, name));
  EXPECT_EQ(name, "New");
}

#ifndef _WIN32
// A profile that another program rewrites or extends right after the
// reader's one look at it: a clear refusal, and nothing of it is kept.
TEST(WriteSafety, AProfileThatChangesWhileItIsReadIsRefused) {
  struct Case {
    const char* what;
    std::string grown;
    const char* reason;
  } cases[] = {
      {"a longer name in its header", "PLC4" + Le32(100) + std::string(100, 'n') + "tail",
       "unexpected end of file"},
      {"bytes added at its end", Profile("Old") + "more", "the file changed while it was read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const std::string path = dir.Write("Player0.plr", Profile("Old"));
    UnitKeys keys;
    UnitFiles files(keys);
    std::string name;
    filetest::hooks::Scope hooks;
    // The open's look, then the reader's one look at the sizes; right after it the file grows.
    filetest::hooks::AfterStat([&] { PutFile(path, c.grown); }, 1);
    try {
      files.ReadPlayerFile(path, name);
      ADD_FAILURE() << "no error";
    } catch (const IoError& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot read \"" + path + "\": " + c.reason);
    }
    EXPECT_EQ(files.profileSource.path, path);
    EXPECT_FALSE(files.profileSource.ok);
    EXPECT_THROW(files.WritePlayerFile(path, "New"), IoError);
  }
}
#endif  // !_WIN32

}  // namespace
}  // namespace vexlor
