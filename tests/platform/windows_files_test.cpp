// Windows-only behaviour of the file layer: paths near the 260-character
// limit, files that another program holds for a moment, a replace that stops
// half way, and reparse points that are no links.
#ifdef _WIN32

#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "platform/file_calls_win.h"
#include "platform/io.h"
#include "platform/paths.h"
#include "platform/real_failures.h"
#include "platform/scratch_dir.h"

namespace vexlor {
namespace {

using filetest::FileBytes;
using filetest::MessageOf;
using filetest::PutFile;
using ::testing::HasSubstr;
using testing::ReadAll;
using testing::ScratchDir;
using ::testing::StartsWith;

// Swaps some of the file layer's system calls for one test.
struct SwappedCalls {
  SwappedCalls() = default;
  ~SwappedCalls() { FileCalls() = SystemFileCalls(); }
  SwappedCalls(const SwappedCalls&) = delete;
  SwappedCalls& operator=(const SwappedCalls&) = delete;
};

// Holds a file open without sharing it, as a virus scanner or an indexer
// does with a file just written, on a thread of its own until released.
class Holder {
 public:
  explicit Holder(const std::string& path) {
    std::promise<bool> opened;
    std::future<bool> result = opened.get_future();
    thread_ = std::thread([this, path, &opened] {
      const HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
      opened.set_value(file != INVALID_HANDLE_VALUE);
      release_.get_future().wait();
      if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
    });
    if (!result.get()) {
      Release();
      throw std::runtime_error("cannot hold " + path);
    }
  }
  ~Holder() { Release(); }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;

  // Closes the file and returns once it is closed.
  void Release() {
    if (!thread_.joinable()) return;
    release_.set_value();
    thread_.join();
  }

 private:
  std::promise<void> release_;
  std::thread thread_;
};

// The whole file the player holds: read, written new, and replaced while the
// writer has its temporary file ready.
TEST(WindowsFiles, AFileHeldForAMomentIsReadAndWrittenOnceLetGo) {
  SwappedCalls swapped;
  for (const std::string step : {"read", "write", "replace"}) {
    ScratchDir dir;
    const std::string path = dir.Write("Vexlor.ini", "old");
    std::optional<Holder> holder;
    int pauses = 0;
    // The holder lets go while the file layer waits for the first time.
    FileCalls().pause = [&](DWORD) {
      if (++pauses == 1) holder->Release();
    };
    if (step == "read") {
      holder.emplace(path);
      EXPECT_EQ(ReadWholeFile(path), "old");
    } else if (step == "write") {
      holder.emplace(path);
      WriteFileAtomically(path, "new");
    } else {
      AtomicFileWriter writer(path);
      writer.Write("new");
      holder.emplace(path);
      writer.Commit();
    }
    EXPECT_EQ(ReadAll(path), step == "read" ? "old" : "new") << step;
    EXPECT_GE(pauses, 1) << step;
    EXPECT_EQ(dir.Names().size(), 1u) << step;
  }
}

TEST(WindowsFiles, AFileHeldLongerIsReportedAfterAboutASecond) {
  SwappedCalls swapped;
  ScratchDir dir;
  const std::string path = dir.Write("Vexlor.ini", "old");
  DWORD waited = 0;
  FileCalls().pause = [&](DWORD milliseconds) { waited += milliseconds; };
  Holder holder(path);
  EXPECT_THAT(MessageOf([&] { ReadWholeFile(path); }),
              StartsWith("Cannot open \"" + path + "\" for reading: "));
  EXPECT_GE(waited, 500u);
  EXPECT_LE(waited, 2000u);
  waited = 0;
  EXPECT_THAT(MessageOf([&] { WriteFileAtomically(path, "new"); }),
              StartsWith("Cannot write \"" + path + "\": "));
  EXPECT_GE(waited, 500u);
  holder.Release();
  EXPECT_EQ(ReadAll(path), "old");
  EXPECT_EQ(dir.Names().size(), 1u);
}

bool EndsWith(const std::wstring& text, const std::wstring& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// ReplaceFile stopping where Windows may stop it: before it touched anything
// (the old file in use), after it moved the old file aside but could not
// move the new one in (without a backup name the old file is then gone; with
// one it is back in place), or with the old file left under the backup
// name. The fallback move, and putting the old file back, fail or work.
TEST(WindowsFiles, AReplaceThatStopsHalfWayKeepsOneOfTheContents) {
  struct Case {
    const char* name;
    DWORD error;
    bool newMoves;  // the move of the new file into the target's place
    bool oldMoves;  // the move of the old file back into its place
  };
  const Case cases[] = {
      {"old file in use", ERROR_UNABLE_TO_REMOVE_REPLACED, false, false},
      {"new file not moved in, nothing moves", ERROR_UNABLE_TO_MOVE_REPLACEMENT, false, false},
      {"new file not moved in, the move works", ERROR_UNABLE_TO_MOVE_REPLACEMENT, true, true},
      {"old file under the backup name, it moves back", ERROR_UNABLE_TO_MOVE_REPLACEMENT_2, false, true},
      {"old file under the backup name, nothing moves", ERROR_UNABLE_TO_MOVE_REPLACEMENT_2, false, false},
  };
  SwappedCalls swapped;
  FileCalls().pause = [](DWORD) {};
  for (const Case& c : cases) {
    ScratchDir dir;
    const std::string path = dir.Write("Player0.plr", "old");
    FileCalls().replaceFile = [&c](const wchar_t* replaced, const wchar_t*, const wchar_t* backup) {
      if (c.error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 && backup)
        ::MoveFileExW(replaced, backup, MOVEFILE_REPLACE_EXISTING);
      else if (c.error != ERROR_UNABLE_TO_REMOVE_REPLACED && !backup)
        ::DeleteFileW(replaced);
      ::SetLastError(c.error);
      return FALSE;
    };
    FileCalls().moveFile = [&c](const wchar_t* from, const wchar_t* to, DWORD flags) {
      if (EndsWith(from, L".tmp") ? c.newMoves : c.oldMoves) return ::MoveFileExW(from, to, flags);
      ::SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    };
    const std::string message = MessageOf([&] { WriteFileAtomically(path, "new"); });
    if (c.newMoves) {
      EXPECT_EQ(message, "no error") << c.name;
      EXPECT_EQ(ReadAll(path), "new") << c.name;
    } else if (c.error != ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 || c.oldMoves) {
      EXPECT_THAT(message, StartsWith("Cannot replace \"" + path + "\"")) << c.name;
      EXPECT_EQ(ReadAll(path), "old") << c.name;
    } else {
      // Nothing could be put back: the message tells where both contents are.
      ASSERT_FALSE(FileExists(path)) << c.name;
      std::size_t found = 0;
      for (const std::string& name : dir.Names()) {
        const std::string content = ReadAll(dir.Path(name));
        EXPECT_THAT(message, HasSubstr("\"" + dir.Path(name) + "\"")) << c.name;
        found += content == "old" || content == "new";
      }
      EXPECT_EQ(found, 2u) << c.name;
      continue;
    }
    EXPECT_EQ(dir.Names().size(), 1u) << c.name;  // nothing left beside it
  }
}

// An old file that a replace put aside and could not put back goes with the
// target's next write once the target is in its place again; never while the
// target is missing, when it may be all that is left of it.
TEST(WindowsFiles, AnOldFilePutAsideGoesOnlyOnceTheTargetIsBack) {
  ScratchDir dir;
  // Left by a process that has ended (no process has a number this large).
  const std::string aside = dir.Write(".Player0.plr.vexlor-9999999999-abcdef.old", "old");
  const std::string path = dir.Path("Player0.plr");
  WriteFileAtomically(path, "new");
  EXPECT_EQ(ReadAll(aside), "old");
  WriteFileAtomically(path, "newer");
  EXPECT_FALSE(FileExists(aside));
  EXPECT_EQ(dir.Names().size(), 1u);
}

// Windows marks many files as reparse points: files of cloud storage not yet
// downloaded, deduplicated files. Wine makes none, so the entries are told
// as Windows tells them.
TEST(WindowsFiles, OnlySymbolicLinksAndJunctionsAreLinks) {
  const struct {
    DWORD tag;
    bool link;
  } cases[] = {
      {IO_REPARSE_TAG_SYMLINK, true},
      {IO_REPARSE_TAG_MOUNT_POINT, true},
      {IO_REPARSE_TAG_CLOUD_6, false},  // a OneDrive placeholder
      {IO_REPARSE_TAG_DEDUP, false},
  };
  SwappedCalls swapped;
  const WindowsFileCalls system = SystemFileCalls();
  for (const auto& c : cases) {
    ScratchDir dir;
    const std::string path = dir.Write("Player0.plr", "old");
    FileCalls().findEntry = [&](const wchar_t* name, WIN32_FIND_DATAW& found) {
      if (!system.findEntry(name, found)) return false;
      found.dwFileAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
      found.dwReserved0 = c.tag;
      return true;
    };
    EXPECT_EQ(IsLink(path), c.link) << std::hex << c.tag;
    // Another file in its place (synchronised by the cloud storage): a
    // change, not a link to another file, unless it is a link.
    const FileStamp read = *StampOf(path);
    PutFile(dir.Path("other"), "other content");
    ASSERT_TRUE(::MoveFileExA(dir.Path("other").c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(ChangeSince(path, read), c.link ? FileChange::Relinked : FileChange::Changed)
        << std::hex << c.tag;
    WriteFileAtomically(path, "new");
    EXPECT_EQ(ReadAll(path), "new");
  }
}

// A folder whose full name is `length` characters long, inside `dir`.
std::string FolderOfLength(const ScratchDir& dir, std::size_t length) {
  std::string folder = dir.Root();
  while (folder.size() < length) {
    const std::size_t part = std::min<std::size_t>(100, length - folder.size() - 1);
    if (part == 0) break;
    folder += "\\" + std::string(part, 'f');
    if (!::CreateDirectoryA(folder.c_str(), nullptr)) throw std::runtime_error("cannot make " + folder);
  }
  return folder;
}

TEST(WindowsFiles, EveryPathThatCanBeReadCanBeWritten) {
  ScratchDir dir;
  const std::string folder = FolderOfLength(dir, 228);
  for (const std::size_t length : {240u, 250u, 259u}) {
    const std::string path = folder + "\\" + std::string(length - folder.size() - 5, 'p') + ".plr";
    ASSERT_EQ(path.size(), length);
    WriteFileAtomically(path, "first");
    EXPECT_EQ(ReadWholeFile(path), "first") << length;
    WriteFileAtomically(path, "second");  // a replace this time
    EXPECT_EQ(ReadWholeFile(path), "second") << length;
  }
  EXPECT_EQ(dir.Names(folder.substr(dir.Root().size() + 1)).size(), 3u);  // no temporary file stayed
}

// Run by the test below in a copy of this test program: writes what AppDir()
// gives there, or its error, to the file VEXLOR_APP_DIR_OUT names.
TEST(WindowsPaths, ReportsTheProgramFolder) {
  const char* out = std::getenv("VEXLOR_APP_DIR_OUT");
  if (!out) GTEST_SKIP() << "run by AProgramFolderTheCodePageCannotHoldIsAnError";
  std::string text;
  try {
    text = "folder " + AppDir();
  } catch (const IoError& e) {
    text = std::string("error ") + e.what();
  }
  PutFile(out, text);
}

// The program's folder is named in the system's ANSI code page, like every
// other name of the program; a name that code page cannot hold would come
// with question marks in place of those characters and lead nowhere.
TEST(WindowsPaths, AProgramFolderTheCodePageCannotHoldIsAnError) {
  if (::GetACP() == CP_UTF8) GTEST_SKIP() << "this code page holds every name";
  ScratchDir dir;
  wchar_t root[MAX_PATH] = {};
  ASSERT_GT(::MultiByteToWideChar(CP_ACP, 0, dir.Root().c_str(), -1, root, MAX_PATH), 0);
  // Cyrillic, Chinese and Hebrew: no single-byte code page holds all three.
  const std::wstring folder = std::wstring(root) + L"\\Games \u0416\u4E2D\u05D0";
  ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
  wchar_t self[4 * MAX_PATH] = {};
  ASSERT_GT(::GetModuleFileNameW(nullptr, self, 4 * MAX_PATH), 0u);
  const std::wstring copy = folder + L"\\vexlor_tests.exe";
  ASSERT_TRUE(::CopyFileW(self, copy.c_str(), TRUE));
  const std::string out = dir.Path("app-dir.txt");
  ASSERT_TRUE(::SetEnvironmentVariableA("VEXLOR_APP_DIR_OUT", out.c_str()));
  std::wstring command = L"\"" + copy + L"\" --gtest_filter=WindowsPaths.ReportsTheProgramFolder";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  const bool started = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                        &startup, &process) != 0;
  ::SetEnvironmentVariableA("VEXLOR_APP_DIR_OUT", nullptr);
  ASSERT_TRUE(started);
  ::WaitForSingleObject(process.hProcess, 60000);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  const std::string text = ReadAll(out);
  EXPECT_THAT(text, StartsWith("error Cannot use the program's folder \"" + dir.Root() + "\\Games ")) << text;
  EXPECT_THAT(text, HasSubstr("code page")) << text;
}

}  // namespace
}  // namespace vexlor

#endif  // _WIN32
