#include <array>
#include <bitset>
#include <string>
#include <string_view>
#include <unordered_map>

#include "gamefiles/engine_rules.h"
#include "gamefiles/text_lines.h"
#include "gamefiles/unit_files.h"
#include "platform/io.h"
#include "platform/letter_case.h"

namespace vexlor {
namespace {

constexpr std::string_view kPressedLabel = " Pressed:  ";

// A block is a talk action when its name holds " talk ", or is the name the
// program gives a talk action with nothing visible to say.
bool IsTalkName(std::string_view name) {
  return FindIgnoringCase(name, " talk ") != std::string_view::npos ||
         EqualIgnoringCase(name, TalkNamePrefix.substr(0, TalkNamePrefix.size() - 1));
}

bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }

// The name a talk action is written with, so that it reads back as a talk
// action: its own name, with TalkNamePrefix before it when the reader, which
// trims the name, would not take it for one (the name "New" of an action
// just added).
std::string WrittenTalkName(std::string_view name) {
  std::string_view read = name;
  while (!read.empty() && IsBlankOrTab(read.front())) read.remove_prefix(1);
  while (!read.empty() && IsBlankOrTab(read.back())) read.remove_suffix(1);
  if (IsTalkName(read)) return std::string(name);
  return std::string(TalkNamePrefix) + std::string(read);
}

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

// The six lines of a binding block, each with its line end from `ends`.
template <class Out>
void EmitBlock(EndedLines<Out>& out, const std::array<LineEnd, 6>& ends, std::string_view name,
               std::string_view key1, std::string_view key2, std::string_view pressedHead,
               std::string_view pressed, std::string_view pressedTail, std::string_view released) {
  out.Line(ends[0], "Button");
  out.Line(ends[1], " Name: ", name);
  out.Line(ends[2], " Key1: ", key1);
  out.Line(ends[3], " Key2: ", key2);
  out.Line(ends[4], kPressedLabel, pressedHead, pressed, pressedTail);
  out.Line(ends[5], " Released: ", released);
}

}  // namespace

bool UnitFiles::ReadControlsFile(const std::string& path) {
  StartLinesRead(LinesKind::Controls, path);
  OtherControls.clear();
  BlockLineEnds = GameBlockLineEnds;
  if (!keys_.HasTalkList()) keys_.CreateTalkList();
  if (!keys_.HasKeyList()) keys_.CreateKeyList();
  keys_.ClearTalkList();
  KeyList& keyList = keys_.Keys();
  FillKeyList(keyList);
  KeyRemover remover(keyList);
  if (path.empty()) return false;

  // The kept lines stay in the file's own buffer, moved to its front.
  const std::string_view text = OtherLines.AdoptFileBytes(ReadTextFile(path, &linesSource.stamp));
  // Room for every block at once: no moving of blocks while the list grows.
  std::size_t blockCount = 0;
  for (LineReader scan(text); scan.HasText();)
    if (StartsWithIgnoringCase(scan.Next(), "button")) ++blockCount;
  OtherControls.reserve(blockCount);

  linesFileSize = text.size();
  LineEndCount ends;
  bool firstBlock = true;
  LineReader lines(text);
  // The next line, its end counted; the ends of the first block's lines are
  // kept for the blocks written.
  auto next = [&](std::size_t blockLine) {
    const std::string_view line = lines.Next();
    ends.Add(lines.LastEnd());
    if (firstBlock && lines.LastEnd() != LineEnd::None) BlockLineEnds[blockLine] = lines.LastEnd();
    return line;
  };
  while (lines.HasText()) {
    const std::string_view line = lines.Next();
    ends.Add(lines.LastEnd());
    if (!StartsWithIgnoringCase(line, "button")) {
      OtherLines.KeepInPlace(line);
      OtherLineEnds.push_back(lines.LastEnd());
      continue;
    }
    if (firstBlock && lines.LastEnd() != LineEnd::None) BlockLineEnds[0] = lines.LastEnd();
    TControl block;
    block.Name = StripLabel("Name:", next(1));
    block.Key1 = StripLabel("Key1:", next(2));
    block.Key2 = StripLabel("Key2:", next(3));
    block.Pressed = StripLabel("Pressed:", next(4));
    block.Released = StripLabel("Released:", next(5));
    firstBlock = false;
    if (IsTalkName(block.Name)) {
      keys_.AddTalk(block.Name, block.Key1, SaidText(block.Pressed));
    } else {
      remover.Remove(block.Key1);
      remover.Remove(block.Key2);
      OtherControls.push_back(std::move(block));
    }
  }
  PrevailingLineEnd = ends.Prevailing();
  linesSource.ok = true;
  return true;
}

void UnitFiles::CheckControlsFileWrite(const std::string& path) const {
  RequireKeptLines(LinesKind::Controls, "controls", path);
  const TalkList& talks = keys_.Talks();
  for (std::size_t i = 0; i < talks.Count(); ++i) {
    const auto index = static_cast<std::ptrdiff_t>(i);
    const std::string& name = talks.Name(index);
    const QELTTalk& talk = talks.Talk(index);
    const std::string refused = "Cannot write " + Quoted(path);
    const std::string action = "the talk action " + Quoted(name);
    for (const std::string* value : {&name, &talk.Key})
      if (const char* what = LineBreakIn(*value)) ThrowIoError(refused, action + " holds " + what);
    // Line breaks are said as the escapes \n and \r; a NUL byte would end the text.
    if (talk.Text.find('\0') != std::string::npos) ThrowIoError(refused, action + " holds a NUL byte");
    if (talk.Text.size() > SamChatLimit)
      ThrowIoError(refused, action + " says " + std::to_string(talk.Text.size()) +
                                " bytes, and the game sends no chat message over " +
                                std::to_string(SamChatLimit) + " bytes");
    // The lines the talk action adds, without their line ends.
    const std::size_t lineBytes[] = {
        std::string_view(" Name: ").size() + WrittenTalkName(name).size(),
        std::string_view(" Key1: ").size() + talk.Key.size(),
        kPressedLabel.size() + SayOpen.size() + EscapeSaidText(talk.Text).size() + SayClose.size()};
    for (std::size_t bytes : lineBytes)
      if (bytes > SamLineLimit)
        ThrowIoError(refused, action + " makes a line of " + std::to_string(bytes) +
                                  " bytes, and the game reads at most " + std::to_string(SamLineLimit) +
                                  " bytes of a line");
  }
  ByteCount size;
  EndedLines<ByteCount> lines(size, PrevailingLineEnd);
  EmitControlsLines(lines);
  RequireReadableSize(path, size.bytes);
}

template <class Out>
void UnitFiles::EmitControlsLines(EndedLines<Out>& out) const {
  const TalkList& talks = keys_.Talks();
  for (std::size_t i = 0; i < talks.Count(); ++i) {
    const auto index = static_cast<std::ptrdiff_t>(i);
    const QELTTalk& talk = talks.Talk(index);
    EmitBlock(out, BlockLineEnds, WrittenTalkName(talks.Name(index)), talk.Key, "None", SayOpen,
              EscapeSaidText(talk.Text), SayClose, ";");
  }
  for (const TControl& c : OtherControls)
    EmitBlock(out, BlockLineEnds, c.Name, c.Key1, c.Key2, "", c.Pressed, "", c.Released);
  for (std::size_t i = 0; i < OtherLines.size(); ++i) out.Line(OtherLineEnds[i], OtherLines[i]);
  out.Finish();
}

bool UnitFiles::WriteControlsFile(const std::string& path, const BeforeWrite& before) {
  PreparedWrite write = PrepareControlsFileWrite(path);
  return CommitAfter(write, before);
}

PreparedWrite UnitFiles::PrepareControlsFileWrite(const std::string& path) {
  CheckControlsFileWrite(path);
  return PreparedWrite(path, linesSource, [this](TextFileWriter& file) {
    EndedLines<TextFileWriter> out(file, PrevailingLineEnd);
    EmitControlsLines(out);
  });
}

}  // namespace vexlor
