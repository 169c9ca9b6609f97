#include "gamefiles/config_script.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "gamefiles/engine_rules.h"
#include "platform/letter_case.h"

namespace vexlor {
namespace {

constexpr std::size_t kMaxQPath = 64;  // the engines' longest file name, its NUL included

// Bytes the tokenizer skips between words: it compares chars, signed on the
// engines' x86 builds, with the blank.
bool IsBlank(char c) { return static_cast<signed char>(c) <= ' '; }

// The words of the command text[begin, end).
std::vector<ScriptWord> Words(std::string_view text, std::size_t begin, std::size_t end) {
  std::vector<ScriptWord> words;
  auto at = [&](std::size_t i) { return i < end ? text[i] : '\0'; };
  std::size_t i = begin;
  while (true) {
    while (i < end && IsBlank(text[i])) ++i;
    if (i >= end) return words;
    if (at(i) == '/' && at(i + 1) == '/') return words;
    if (at(i) == '/' && at(i + 1) == '*') {
      std::size_t close = i + 1;
      while (close < end && !(at(close) == '*' && at(close + 1) == '/')) ++close;
      if (close >= end) return words;
      i = close + 2;
      continue;
    }
    ScriptWord word;
    word.begin = i;
    if (text[i] == '"') {
      std::size_t close = i + 1;
      while (close < end && text[close] != '"') ++close;
      word.text = text.substr(i + 1, close - i - 1);
      word.end = close < end ? close + 1 : end;
      i = word.end;
    } else {
      while (i < end && !IsBlank(text[i]) && text[i] != '"' &&
             !(text[i] == '/' && (at(i + 1) == '/' || at(i + 1) == '*')))
        ++i;
      word.text = text.substr(word.begin, i - word.begin);
      word.end = i;
    }
    words.push_back(std::move(word));
  }
}

std::string JoinedFrom(const std::vector<ScriptWord>& words, std::size_t first) {
  std::string joined;
  for (std::size_t i = first; i < words.size(); ++i) {
    if (i > first) joined += ' ';
    joined += words[i].text;
  }
  return joined;
}

bool IsSetCommand(std::string_view word) {
  return EqualIgnoringCase(word, "set") || EqualIgnoringCase(word, "seta") ||
         EqualIgnoringCase(word, "sets") || EqualIgnoringCase(word, "setu");
}

}  // namespace

std::vector<ScriptCommand> ParseScript(std::string_view file, Q3Engine engine) {
  const std::string_view text = file.substr(0, file.find('\0'));
  const std::size_t n = text.size();
  // The buffer holds the text and the line feed added after it.
  auto at = [&](std::size_t i) { return i < n ? text[i] : '\n'; };
  std::vector<ScriptCommand> commands;
  bool inSlashComment = false;
  bool inStarComment = false;
  for (std::size_t pos = 0; pos < n;) {
    const std::size_t rest = n + 1 - pos;
    std::size_t i = 0;
    int quotes = 0;
    // The scan goes no further than the longest command needs. (The Io
    // engines scan on to the end of an over-long command, and a comment mark
    // beyond its first 1,023 bytes changes how they read the next commands;
    // such a file is read as if it had none.)
    const std::size_t limit = std::min(rest, Q3LineLimit + 1);
    for (; i < limit; ++i) {
      const char c = at(pos + i);
      if (c == '"') ++quotes;
      if (engine == Q3Engine::Id) {
        if (quotes % 2 == 0 && c == ';') break;
        if (c == '\n' || c == '\r') break;
        continue;
      }
      if (quotes % 2 == 0) {
        if (i + 1 < rest && i + 1 < limit) {
          const char next = at(pos + i + 1);
          if (!inStarComment && c == '/' && next == '/') {
            inSlashComment = true;
          } else if (!inSlashComment && c == '/' && next == '*') {
            inStarComment = true;
          } else if (inStarComment && c == '*' && next == '/') {
            inStarComment = false;
            ++i;
            break;
          }
        }
        if (!inSlashComment && !inStarComment && c == ';') break;
      }
      if (!inStarComment && (c == '\n' || c == '\r')) {
        inSlashComment = false;
        break;
      }
    }
    i = std::min(i, Q3LineLimit);
    ScriptCommand command;
    command.begin = pos;
    command.end = std::min(pos + i, n);
    command.next = pos + i + 1;
    command.words = Words(text, command.begin, command.end);
    commands.push_back(std::move(command));
    pos += i + 1;
  }
  return commands;
}

std::optional<std::string> NameSetBy(const ScriptCommand& command, Q3Engine engine, bool nameExists) {
  const std::vector<ScriptWord>& words = command.words;
  if (words.size() >= 3 && IsSetCommand(words[0].text) && EqualIgnoringCase(words[1].text, "name")) {
    // seta, sets and setu of the Id engines take exactly one value.
    if (engine == Q3Engine::Id && words.size() != 3 && !EqualIgnoringCase(words[0].text, "set"))
      return std::nullopt;
    return JoinedFrom(words, 2);
  }
  if (nameExists && words.size() >= 2 && EqualIgnoringCase(words[0].text, "name"))
    return engine == Q3Engine::Id ? words[1].text : JoinedFrom(words, 1);
  return std::nullopt;
}

std::optional<std::string> ExecTarget(const ScriptCommand& command, Q3Engine engine, std::string* asGiven) {
  const std::vector<ScriptWord>& words = command.words;
  if (words.size() != 2) return std::nullopt;
  if (!EqualIgnoringCase(words[0].text, "exec") &&
      !(engine == Q3Engine::Io && EqualIgnoringCase(words[0].text, "execq")))
    return std::nullopt;
  std::string name = words[1].text.substr(0, kMaxQPath - 1);
  // A name whose last part has no "." gets ".cfg", as far as it fits.
  const std::size_t slash = name.rfind('/');
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0 || (slash != std::string::npos && dot < slash))
    name = (name + ".cfg").substr(0, kMaxQPath - 1);
  if (asGiven) *asGiven = name;
  // The file system reads a leading separator as the top of the game's
  // folders and refuses names that climb out of them.
  if (!name.empty() && (name.front() == '/' || name.front() == '\\')) name.erase(0, 1);
  if (name.empty() || name.find("..") != std::string::npos || name.find("::") != std::string::npos ||
      name.find(':') != std::string::npos)
    return std::nullopt;
  return name;
}

std::uint64_t IdScriptRoom(std::uint64_t queued) {
  return queued + 1 >= Q3CommandBuffer ? 0 : Q3CommandBuffer - 1 - queued;
}

}  // namespace vexlor
