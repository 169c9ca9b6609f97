#include <algorithm>
#include <string>
#include <string_view>

#include "gamefiles/config_script.h"
#include "gamefiles/engine_rules.h"
#include "gamefiles/name_in_game.h"
#include "gamefiles/text_lines.h"
#include "gamefiles/unit_files.h"
#include "platform/io.h"
#include "platform/letter_case.h"

namespace vexlor {
namespace {

constexpr std::string_view kSetaName = "seta name \"";

// The line end most lines of a text have.
LineEnd PrevailingLineEndOf(std::string_view text) {
  LineEndCount ends;
  LineReader lines(text);
  while (lines.HasText()) {
    lines.Next();
    ends.Add(lines.LastEnd());
  }
  return ends.Prevailing();
}

const char* EngineFamilyName(Q3Engine engine) {
  return engine == Q3Engine::Id ? "Quake III Arena 1.32 and Return to Castle Wolfenstein"
                                : "ioquake3 and iortcw";
}

}  // namespace

bool UnitFiles::ReadConfigFile(const std::string& path, std::string& name) {
  return ReadGameConfig({path, {}}, name);
}

bool UnitFiles::ReadGameConfig(const GameScripts& scripts, std::string& name) {
  StartLinesRead(LinesKind::Config, scripts.configPath);
  name.clear();
  ConfigText.clear();
  ConfigNameSet = false;
  ConfigNameEntry.clear();
  configScripts = scripts;
  if (scripts.configPath.empty()) return false;

  StartRun run = RunAtStart(scripts);
  const std::size_t file = run.NameFile();
  linesSource.path = run.files[file];
  linesSource.stamp = run.stamps[file];
  ConfigNameEntry = run.entries[file];
  ConfigText = std::move(run.bytes[file]);
  linesFileSize = ConfigText.size();
  if (run.Name()) name = run.Name()->value;
  ConfigNameSet = run.Name().has_value();
  linesSource.ok = true;
  return true;
}

std::string UnitFiles::ConfigWithName(const std::string& path, const std::string& name) const {
  RequireKeptLines(LinesKind::Config, "configuration", path);
  const std::string refused = "Cannot write " + Quoted(path);
  if (const char* what = LineBreakIn(name)) ThrowIoError(refused, std::string("the name holds ") + what);
  if (const char* what = Q3NameRefusal(name))
    ThrowIoError(refused, std::string("the game does not accept ") + what + " in a player name");

  // The game's start as read, with this file as kept.
  const StartRun before = RunAtStart(configScripts, path, ConfigText);
  // A file inside an archive that sets the name after this one: the game
  // would use its name, and the program changes no archive.
  for (Q3Engine engine : Q3Engines) {
    const std::optional<NameSetting>& setting = before.Of(engine).name;
    if (setting && before.InArchive(setting->file))
      ThrowIoError(refused, Quoted(before.entries[setting->file]) + " in the archive " +
                                Quoted(before.files[setting->file]) +
                                " sets the name last, so the game would not use the name typed (" +
                                EngineFamilyName(engine) +
                                "); the program does not change files inside archives");
  }
  std::size_t file = 0;
  while (file < before.files.size() && (before.files[file] != path || before.InArchive(file))) ++file;
  std::string text = ConfigText;
  const std::string quoted = "\"" + name + "\"";
  std::size_t commandBytes = kSetaName.size() + name.size() + 1;
  bool changed = false;
  ByteRange was{text.size(), text.size()};  // the bytes changed, before and after
  ByteRange now = was;
  // The command that gives the name gets the new value in place of its old
  // one; its command word, its layout and what follows it stay.
  for (Q3Engine engine : Q3Engines) {
    const std::optional<NameSetting>& setting = before.Of(engine).name;
    if (!setting || setting->file != file) continue;
    const ScriptCommand command = ParseScript(ConfigText, engine)[setting->command];
    const std::size_t first = EqualIgnoringCase(command.words[0].text, "name") ? 1 : 2;
    const std::size_t begin = command.words[first].begin;
    const std::size_t end = command.words.back().end;
    commandBytes = command.end - command.begin - (end - begin) + quoted.size();
    text.replace(begin, end - begin, quoted);
    was = {begin, end};
    now = {begin, begin + quoted.size()};
    changed = true;
    break;
  }
  if (!changed && name.empty()) return text;  // nothing sets the name, and nothing will
  if (!changed) {
    // Nothing sets the name yet: a seta command at the end of the file.
    const LineEnd end = PrevailingLineEndOf(text);
    if (!text.empty() && text.back() == '\r') text += '\n';
    if (!text.empty() && text.back() != '\n') text += LineEndBytes(end);
    now = {text.size(), text.size() + kSetaName.size() + name.size() + 1};
    text.append(kSetaName).append(name).append("\"").append(LineEndBytes(end));
  }
  if (commandBytes > Q3LineLimit)
    ThrowIoError(refused, "the command that sets the name would be " + std::to_string(commandBytes) +
                              " bytes long, and the game runs at most " + std::to_string(Q3LineLimit) +
                              " bytes as one command");
  RequireReadableSize(path, text.size());
  // A file the older engines ran must stay small enough for them to run it.
  const EngineRun& id = before.Of(Q3Engine::Id);
  if (id.ran[file] && text.size() > id.room[file])
    ThrowIoError(refused, "the file would grow to " + std::to_string(text.size()) +
                              " bytes, and Quake III Arena 1.32 and Return to Castle Wolfenstein skip a "
                              "configuration file of more than " +
                              std::to_string(id.room[file]) + " bytes whole");
  // The game must read the name as typed from this file and every other
  // command as before, by the engines that ran it.
  const StartRun after = RunAtStart(configScripts, path, text);
  for (Q3Engine engine : Q3Engines) {
    if (!before.Of(engine).ran[file]) continue;
    const std::optional<NameSetting>& setting = after.Of(engine).name;
    if (!setting || after.files[setting->file] != path || setting->value != name ||
        !SameCommandsApartFrom(before, was, after, now, engine, path))
      ThrowIoError(refused, std::string("the game would not read the name as typed from the changed file, or "
                                        "would read its other commands differently (") +
                                EngineFamilyName(engine) + ")");
  }
  return text;
}

void UnitFiles::CheckConfigFileWrite(const std::string& path, const std::string& name) const {
  ConfigWithName(path, name);
}

bool UnitFiles::WriteConfigFile(const std::string& path, const std::string& name, const BeforeWrite& before) {
  PreparedWrite write = PrepareConfigFileWrite(path, name);
  return CommitAfter(write, before);
}

PreparedWrite UnitFiles::PrepareConfigFileWrite(const std::string& path, const std::string& name) {
  // The kept text stays as read: the next write of the same file changes
  // the same command, or adds the same one, just as well.
  std::string text = ConfigWithName(path, name);
  return PreparedWrite(path, linesSource, [text = std::move(text)](TextFileWriter& out) { out << text; });
}

}  // namespace vexlor
