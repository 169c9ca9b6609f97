// Windows-only behaviour of the file layer: paths near the 260-character
// limit, files that another program holds for a moment, a replace that stops
// half way, and reparse points that are no links.
#ifdef _WIN32

#include <windows.h>
// After <windows.h>.
#include <sddl.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "platform/file_calls_win.h"
#include "platform/io.h"
#include "platform/paths.h"
#include "platform/real_failures.h"
#include "platform/scratch_dir.h"
#include "platform/torn_write.h"

namespace vexlor {
namespace {

using filetest::FileBytes;
using filetest::MessageOf;
using filetest::PutFile;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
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

// The replacement stopping where Windows may stop it: the old file cannot be
// renamed aside; the new one cannot take its name, and the old one goes back
// or cannot go back either.
TEST(WindowsFiles, AReplaceThatStopsHalfWayKeepsOneOfTheContents) {
  struct Case {
    const char* name;
    unsigned failing;  // the renames that fail: 1 the old file aside, 2 the new one in, 4 the old one back
  };
  const Case cases[] = {
      {"old file not renamed aside", 1}, {"new file not renamed in", 2}, {"nothing moves back", 6}};
  SwappedCalls swapped;
  const WindowsFileCalls system = SystemFileCalls();
  for (const Case& c : cases) {
    ScratchDir dir;
    const std::string path = dir.Write("Player0.plr", "old");
    int renames = 0;
    FileCalls().renameOpen = [&](HANDLE file, const wchar_t* to) {
      if ((c.failing & (1u << renames++)) != 0) {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
      }
      return system.renameOpen(file, to);
    };
    const std::string message = MessageOf([&] { WriteFileAtomically(path, "new"); });
    EXPECT_THAT(message, StartsWith("Cannot replace \"" + path + "\"")) << c.name;
    if (c.failing != 6) {
      EXPECT_EQ(ReadAll(path), "old") << c.name;
      EXPECT_EQ(dir.Names().size(), 1u) << c.name;  // nothing left beside it
      continue;
    }
    // Nothing could be put back: the message tells where both contents are.
    ASSERT_FALSE(FileExists(path)) << c.name;
    std::size_t found = 0;
    for (const std::string& name : dir.Names()) {
      const std::string content = ReadAll(dir.Path(name));
      EXPECT_THAT(message, HasSubstr("\"" + dir.Path(name) + "\"")) << c.name;
      found += content == "old" || content == "new";
    }
    EXPECT_EQ(found, 2u) << c.name;
  }
}

// Sets the file's last change five minutes back, through a handle that needs
// no share of the file (a writer holds its own without sharing).
void Age(const std::string& path) {
  const HANDLE file = ::CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER time{};
  time.LowPart = now.dwLowDateTime;
  time.HighPart = now.dwHighDateTime;
  time.QuadPart -= 5ull * 60 * 10000000;
  FILETIME past{time.LowPart, time.HighPart};
  EXPECT_TRUE(::SetFileTime(file, nullptr, nullptr, &past));
  ::CloseHandle(file);
}

// The one name in the folder that is none of `known`.
std::string OtherName(const ScratchDir& dir, const std::set<std::string>& known) {
  std::string found;
  for (const std::string& name : dir.Names())
    if (!known.count(name)) found = name;
  return found;
}

// An old file that a replace put aside and could not put back goes back into
// the target's place at the next write, while that place is empty; once the
// target is there, it goes.
TEST(WindowsFiles, AnOldFilePutAsideGoesBackWhileItsPlaceIsEmpty) {
  ScratchDir dir;
  // Left by a process that has ended (no process has a number this large).
  const std::string aside = dir.Write(".Player0.plr.vexlor-9999999999-abcdef.aside", "old");
  const std::string path = dir.Path("Player0.plr");
  {
    AtomicFileWriter next(path);  // not committed
    EXPECT_EQ(ReadAll(path), "old");
  }
  EXPECT_FALSE(FileExists(aside));
  dir.Write(".Player0.plr.vexlor-9999999999-abcdef.aside", "older");
  WriteFileAtomically(path, "new");
  EXPECT_EQ(ReadAll(path), "new");
  EXPECT_EQ(dir.Names(), std::set<std::string>{"Player0.plr"});
}

// From the last look to the replacement the writer holds the target: another
// program that writes it, replaces it or deletes it in that moment is
// refused (and tries again later), never overwritten without a question.
TEST(WindowsFiles, NoOneChangesTheFileBetweenTheLastLookAndTheReplacement) {
  const char* const steps[] = {"write into it", "replace it by rename", "delete it"};
  SwappedCalls swapped;
  const WindowsFileCalls system = SystemFileCalls();
  for (const std::string step : steps) {
    ScratchDir dir;
    const std::string path = dir.Write("q3config.cfg", "as read");
    const std::string theirs = dir.Write("theirs.cfg", "theirs");
    const FileStamp read = *StampOf(path);
    AtomicFileWriter writer(path);
    writer.Write("mine");
    bool refused = false;
    int renames = 0;
    FileCalls().renameOpen = [&](HANDLE file, const wchar_t* to) {
      if (++renames == 1) {
        if (step == "write into it") {
          const HANDLE other = ::CreateFileA(path.c_str(), GENERIC_WRITE,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
          refused = other == INVALID_HANDLE_VALUE;
          DWORD put = 0;
          if (!refused) {
            ::WriteFile(other, "THEIRS!", 7, &put, nullptr);
            ::CloseHandle(other);
          }
        } else if (step == "replace it by rename") {
          refused = !::MoveFileExA(theirs.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
        } else {
          refused = !::DeleteFileA(path.c_str());
        }
      }
      return system.renameOpen(file, to);
    };
    EXPECT_TRUE(writer.CommitIf(read)) << step;
    EXPECT_TRUE(refused) << step;
    EXPECT_EQ(ReadAll(path), "mine") << step;
    EXPECT_EQ(dir.Names(), (std::set<std::string>{"q3config.cfg", "theirs.cfg"})) << step;
  }
}

// A save that waits (on a question, longer than the age limit of leftovers,
// or between its last look and its replacement) holds its temporary file:
// another copy's clean-up never takes it for a leftover.
TEST(WindowsFiles, AWaitingWriterKeepsItsTemporaryFile) {
  ScratchDir dir;
  const std::string target = dir.Write("Player0.plr", "old");
  {
    AtomicFileWriter writer(target);
    writer.Write("new");
    const std::string temp = dir.Path(OtherName(dir, {"Player0.plr"}));
    Age(temp);
    WriteFileAtomically(target, "other copy");
    EXPECT_TRUE(FileExists(temp));
    writer.Commit();
    EXPECT_EQ(ReadAll(target), "new");
  }
  SwappedCalls swapped;
  const WindowsFileCalls system = SystemFileCalls();
  AtomicFileWriter writer(target);
  writer.Write("newer");
  const std::string temp = dir.Path(OtherName(dir, {"Player0.plr"}));
  int renames = 0;
  FileCalls().pause = [](DWORD) {};
  FileCalls().renameOpen = [&](HANDLE file, const wchar_t* to) {
    if (++renames == 1) {  // right after the last look
      Age(temp);
      // Another copy's save: its clean-up runs, then it finds the target held.
      EXPECT_THAT(MessageOf([&] { AtomicFileWriter other(target); }), StartsWith("Cannot write"));
    }
    return system.renameOpen(file, to);
  };
  EXPECT_EQ(MessageOf([&] { writer.Commit(); }), "no error");
  EXPECT_EQ(ReadAll(target), "newer");
  EXPECT_EQ(dir.Names(), std::set<std::string>{"Player0.plr"});
}

// The name of the file a handle holds, without its folder.
std::string NameOfHandle(HANDLE file) {
  char buffer[4096];
  const DWORD length = ::GetFinalPathNameByHandleA(file, buffer, sizeof buffer, FILE_NAME_NORMALIZED);
  const std::string path(buffer, length < sizeof buffer ? length : 0);
  return path.substr(path.find_last_of('\\') + 1);
}

// A DACL in the security descriptor language, with whether it is protected
// from its folder's inheritance ("D:P...") or not ("D:...").
std::string Sddl(SECURITY_INFORMATION what, PACL dacl) {
  SECURITY_DESCRIPTOR descriptor{};
  ::InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
  ::SetSecurityDescriptorDacl(&descriptor, TRUE, dacl, FALSE);
  if (what & PROTECTED_DACL_SECURITY_INFORMATION)
    ::SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
  char* text = nullptr;
  if (!::ConvertSecurityDescriptorToStringSecurityDescriptorA(&descriptor, SDDL_REVISION_1,
                                                              DACL_SECURITY_INFORMATION, &text, nullptr))
    return "?";
  const std::string sddl = text;
  ::LocalFree(text);
  return sddl;
}

// Wine neither keeps nor applies a file's DACL (it reports one made from the
// Unix permissions), so the files' security is read and written through
// swapped calls: "Player0.plr" is private to its owner, and every DACL given
// to a file is recorded under the file's name.
struct PrivateProfile : SwappedCalls {
  static constexpr const char* kPrivate = "D:P(A;;FA;;;OW)";
  std::map<std::string, std::string> given;  // file name -> DACL
  PrivateProfile() {
    const WindowsFileCalls system = SystemFileCalls();
    FileCalls().readSecurity = [system](HANDLE file, PSECURITY_DESCRIPTOR* descriptor) -> DWORD {
      if (NameOfHandle(file) != "Player0.plr") return system.readSecurity(file, descriptor);
      return ::ConvertStringSecurityDescriptorToSecurityDescriptorA(kPrivate, SDDL_REVISION_1, descriptor,
                                                                    nullptr)
                 ? ERROR_SUCCESS
                 : ::GetLastError();
    };
    FileCalls().writeSecurity = [this, system](HANDLE file, SECURITY_INFORMATION what, PACL dacl) {
      given[NameOfHandle(file)] = Sddl(what, dacl);
      return system.writeSecurity(file, what, dacl);
    };
  }
};

// A backup is no easier to read than its file: it (and its temporary file)
// takes the file's DACL. So does a file's new content, as a replace keeps it.
TEST(WindowsFiles, ABackupAndTheNewContentKeepTheFilesAccessRights) {
  ScratchDir dir;
  const std::string profile = dir.Write("Player0.plr", "old");
  const std::string backup = dir.Path("Player0.plr_Backup");
  for (const bool backupThere : {false, true}) {
    SCOPED_TRACE(backupThere ? "over an earlier backup" : "a new backup");
    PrivateProfile security;
    {
      InputFile source(profile);
      AtomicFileWriter copy(backup);
      copy.KeepAccessOf(source);
      copy.Write(ReadWholeFile(source));
      const std::string temp = OtherName(dir, {"Player0.plr", "Player0.plr_Backup"});
      copy.Commit();
      EXPECT_EQ(security.given[temp], PrivateProfile::kPrivate);
    }
    EXPECT_EQ(ReadAll(backup), "old");
  }
  PrivateProfile security;
  AtomicFileWriter writer(profile);
  const std::string temp = OtherName(dir, {"Player0.plr", "Player0.plr_Backup"});
  writer.Write("new");
  writer.Commit();
  EXPECT_EQ(security.given[temp], PrivateProfile::kPrivate);
  EXPECT_EQ(ReadAll(profile), "new");
}

// A new file that cannot be given the file's DACL never takes its place: a
// file is written in place, where it keeps its own; a backup is refused.
TEST(WindowsFiles, AccessRightsThatCannotBeGivenAreNeverLost) {
  ScratchDir dir;
  const std::string profile = dir.Write("Player0.plr", "old");
  PrivateProfile security;
  FileCalls().writeSecurity = [](HANDLE, SECURITY_INFORMATION, PACL) -> DWORD { return ERROR_ACCESS_DENIED; };
  const FileStamp before = *StampOf(profile);
  WriteFileAtomically(profile, "new");
  EXPECT_EQ(ReadAll(profile), "new");
  EXPECT_TRUE(StampOf(profile)->SameFile(before));  // written in place
  const std::string backup = dir.Path("Player0.plr_Backup");
  InputFile source(profile);
  EXPECT_THAT(MessageOf([&] {
                AtomicFileWriter copy(backup);
                copy.KeepAccessOf(source);
              }),
              StartsWith("Cannot write \"" + backup + "\": its access rights cannot be made those of \"" +
                         profile + "\": "));
  EXPECT_EQ(dir.Names(), std::set<std::string>{"Player0.plr"});
}

// Runs one test of the test program `program` (this one when empty) with the
// environment variable `name` set to `value`; its exit code.
DWORD RunTestIn(std::wstring program, const char* test, const char* name, const std::string& value) {
  if (program.empty()) {
    wchar_t self[4 * MAX_PATH] = {};
    if (::GetModuleFileNameW(nullptr, self, 4 * MAX_PATH) == 0) throw std::runtime_error("no program name");
    program = self;
  }
  std::wstring command = L"\"" + program + L"\" --gtest_filter=";
  for (const char* c = test; *c; ++c) command += static_cast<wchar_t>(*c);
  ::SetEnvironmentVariableA(name, value.c_str());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  const bool started = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                        &startup, &process) != 0;
  ::SetEnvironmentVariableA(name, nullptr);
  if (!started) throw std::runtime_error("cannot start the test program");
  ::WaitForSingleObject(process.hProcess, 60000);
  DWORD code = 0;
  ::GetExitCodeProcess(process.hProcess, &code);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return code;
}

// A file written in place: it has a second name.
std::string InPlaceTarget(const ScratchDir& dir, const std::string& content) {
  const std::string path = dir.Write("q3config.cfg", content);
  if (!::CreateHardLinkA(dir.Path("second.cfg").c_str(), path.c_str(), nullptr))
    throw std::runtime_error("cannot link " + path);
  return path;
}

bool IsCopyOfOldContent(HANDLE file) { return NameOfHandle(file).ends_with(".old"); }

// In place: the old content comes back when the write fails part way, and
// when it cannot, the message says so and where the old content is.
TEST(WindowsFiles, AFailedInPlaceWritePutsTheOldContentBack) {
  const std::string old = "the content before the save";
  const std::string mine = "the new content, longer than the old one";
  SwappedCalls swapped;
  const WindowsFileCalls system = SystemFileCalls();
  for (const bool restoreFails : {false, true}) {
    SCOPED_TRACE(restoreFails ? "it cannot go back" : "the old content goes back");
    ScratchDir dir;
    const std::string path = InPlaceTarget(dir, old);
    // 5 bytes of the file, then a full disk.
    int writes = 0;
    FileCalls().writeFile = [&](HANDLE file, const void* data, DWORD size, DWORD* written) {
      if (IsCopyOfOldContent(file)) return system.writeFile(file, data, size, written);
      if (writes++ == 0) system.writeFile(file, data, std::min<DWORD>(size, 5), written);
      if (writes == 1 || restoreFails) {
        ::SetLastError(ERROR_DISK_FULL);
        return FALSE;
      }
      return system.writeFile(file, data, size, written);
    };
    const std::string message = MessageOf([&] { WriteFileAtomically(path, mine); });
    FileCalls().writeFile = system.writeFile;
    const std::string copy = OtherName(dir, {"q3config.cfg", "second.cfg"});
    EXPECT_THAT(message, StartsWith("Cannot write \"" + path + "\": "));
    if (!restoreFails) {
      EXPECT_THAT(message, Not(HasSubstr("restored")));
      EXPECT_EQ(ReadAll(path), old);
      EXPECT_EQ(copy, "");
    } else {
      EXPECT_THAT(message, EndsWith("; the file could not be restored: its earlier content is kept in \"" +
                                    dir.Path(copy) + "\""));
      EXPECT_EQ(ReadAll(dir.Path(copy)), old);
      std::uint64_t pid = 0;
      EXPECT_TRUE(ParseTempName(copy, TempNamePrefix("q3config.cfg"), pid, ".old")) << copy;
    }
  }
}

// Run by the test below in a copy of this program: writes the file
// VEXLOR_CRASH_TARGET names in place and ends the process half way.
TEST(WindowsFiles, EndsHalfWayThroughAnInPlaceWrite) {
  const char* target = std::getenv("VEXLOR_CRASH_TARGET");
  if (!target) GTEST_SKIP() << "run by ACrashHalfWayThroughAnInPlaceWriteIsPutRightAtTheNextSave";
  FileCalls().writeFile = [](HANDLE file, const void* data, DWORD size, DWORD* written) {
    if (IsCopyOfOldContent(file)) return ::WriteFile(file, data, size, written, nullptr);
    ::WriteFile(file, data, std::min<DWORD>(size, 5), written, nullptr);
    ::FlushFileBuffers(file);
    ::TerminateProcess(::GetCurrentProcess(), 9);
    return FALSE;
  };
  WriteFileAtomically(target, "the new content, longer than the old one");
}

// A crash half way through an in-place write leaves a torn file and the copy
// of its old content; the next save puts the old content back first.
TEST(WindowsFiles, ACrashHalfWayThroughAnInPlaceWriteIsPutRightAtTheNextSave) {
  ScratchDir dir;
  const std::string old = "the content before the save";
  const std::string path = InPlaceTarget(dir, old);
  EXPECT_EQ(RunTestIn({}, "WindowsFiles.EndsHalfWayThroughAnInPlaceWrite", "VEXLOR_CRASH_TARGET", path), 9u);
  filetest::ExpectTornFilePutRight(dir, old, "the n");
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
  EXPECT_EQ(RunTestIn(copy, "WindowsPaths.ReportsTheProgramFolder", "VEXLOR_APP_DIR_OUT", out), 0u);
  const std::string text = ReadAll(out);
  EXPECT_THAT(text, StartsWith("error Cannot use the program's folder \"" + dir.Root() + "\\Games ")) << text;
  EXPECT_THAT(text, HasSubstr("code page")) << text;
}

}  // namespace
}  // namespace vexlor

#endif  // _WIN32
