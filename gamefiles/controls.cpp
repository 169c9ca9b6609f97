#include <bitset>
#include <string>
#include <string_view>
#include <unordered_map>

#include "gamefiles/text_lines.h"
#include "gamefiles/unit_files.h"
#include "platform/io.h"
#include "platform/letter_case.h"

namespace vexlor {
namespace {

constexpr std::string_view kSayOpen = "say(\"";
constexpr std::string_view kSayClose = "\");";

bool IsTalkName(std::string_view name) { return FindIgnoringCase(name, " talk ") != std::string_view::npos; }

// Takes the keys of the other bindings out of a freshly filled KeyList. The
// list then holds each key name once, so a key that is no key name, or that
// was taken out already, is passed over without scanning the list again.
class KeyRemover {
 public:
  explicit KeyRemover(KeyList& list) : list_(list) {}
  void Remove(std::string_view key) {
    const int index = KeyNameIndex(key);
    if (index < 0 || removed_[static_cast<std::size_t>(index)]) return;
    removed_[static_cast<std::size_t>(index)] = true;
    RemoveKey(list_, key);
  }

 private:
  static int KeyNameIndex(std::string_view key) {
    static const std::unordered_map<std::string, int> indexes = [] {
      std::unordered_map<std::string, int> map;
      for (std::size_t i = 0; i < KeyNames.size(); ++i)
        map.emplace(LowerAtoZ(KeyNames[i]), static_cast<int>(i));
      return map;
    }();
    if (key.size() > 16) return -1;  // longer than every key name
    const auto found = indexes.find(LowerAtoZ(key));
    return found == indexes.end() ? -1 : found->second;
  }

  KeyList& list_;
  std::bitset<96> removed_;
};

void WriteBlock(TextFileWriter& out, std::string_view name, std::string_view key1, std::string_view key2,
                std::string_view pressedHead, std::string_view pressed, std::string_view pressedTail,
                std::string_view released) {
  out << "Button\n Name: " << name << "\n Key1: " << key1 << "\n Key2: " << key2
      << "\r\n Pressed:  " << pressedHead << pressed << pressedTail << "\r\n Released: " << released
      << "\r\n";
}

}  // namespace

bool UnitFiles::ReadControlsFile(const std::string& path) {
  linesKind = LinesKind::Controls;
  linesSource = {path, false};
  OtherControls.clear();
  OtherLines.clear();
  if (!keys_.HasTalkList()) keys_.CreateTalkList();
  if (!keys_.HasKeyList()) keys_.CreateKeyList();
  keys_.ClearTalkList();
  KeyList& keyList = keys_.Keys();
  FillKeyList(keyList);
  KeyRemover remover(keyList);
  if (path.empty()) return false;

  // The kept lines stay in the file's own buffer, moved to its front.
  const std::string_view text = OtherLines.AdoptFileBytes(ReadTextFile(path));
  // Room for every block at once: no moving of blocks while the list grows.
  std::size_t blockCount = 0;
  for (LineReader scan(text); scan.HasText();)
    if (StartsWithIgnoringCase(scan.Next(), "button")) ++blockCount;
  OtherControls.reserve(blockCount);

  LineReader lines(text);
  while (lines.HasText()) {
    const std::string_view line = lines.Next();
    if (!StartsWithIgnoringCase(line, "button")) {
      OtherLines.KeepInPlace(line);
      continue;
    }
    TControl block;
    block.Name = StripLabel("Name:", lines.Next());
    block.Key1 = StripLabel("Key1:", lines.Next());
    block.Key2 = StripLabel("Key2:", lines.Next());
    block.Pressed = StripLabel("Pressed:", lines.Next());
    block.Released = StripLabel("Released:", lines.Next());
    if (IsTalkName(block.Name)) {
      keys_.AddTalk(block.Name, block.Key1, StripLabel(kSayClose, StripLabel(kSayOpen, block.Pressed)));
    } else {
      remover.Remove(block.Key1);
      remover.Remove(block.Key2);
      OtherControls.push_back(std::move(block));
    }
  }
  linesSource.ok = true;
  return true;
}

void UnitFiles::WriteControlsFile(const std::string& path) {
  RequireKeptLines(LinesKind::Controls, "controls", path);
  const TalkList& talks = keys_.Talks();

  for (std::size_t i = 0; i < talks.Count(); ++i) {
    const auto index = static_cast<std::ptrdiff_t>(i);
    const std::string& name = talks.Name(index);
    const QELTTalk& talk = talks.Talk(index);
    if (HasLineBreak(name) || HasLineBreak(talk.Key) || HasLineBreak(talk.Text))
      ThrowIoError("Cannot write " + Quoted(path), "the talk action " + Quoted(name) + " holds a line break");
  }

  TextFileWriter out(path);
  for (std::size_t i = 0; i < talks.Count(); ++i) {
    const auto index = static_cast<std::ptrdiff_t>(i);
    const QELTTalk& talk = talks.Talk(index);
    WriteBlock(out, talks.Name(index), talk.Key, "None", kSayOpen, talk.Text, kSayClose, ";");
  }
  for (const TControl& c : OtherControls)
    WriteBlock(out, c.Name, c.Key1, c.Key2, "", c.Pressed, "", c.Released);
  for (std::string_view line : OtherLines) out << line << "\r\n";
  out.Commit();
}

}  // namespace vexlor
