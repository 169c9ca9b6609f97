// Quake III Arena 1.32 and Return to Castle Wolfenstein MP 1.41 running the
// files of a game's start, modelled from their sources for the tests, apart
// from the program's own reader: the configuration file, then autoexec.cfg.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gamefiles/engine_rules.h"
#include "platform/letter_case.h"

namespace vexlor::testing {

// The words of one console command, split as the engines' tokenizer does:
// blanks and control bytes (and, read as signed chars, the bytes 0x80 to 0xFF)
// part words outside quotes, a quoted word runs to the next quote, and // or
// /* */ outside quotes start a comment.
inline std::vector<std::string> Q3Words(std::string_view command) {
  std::vector<std::string> words;
  std::size_t i = 0;
  auto isBlank = [&](std::size_t at) { return static_cast<signed char>(command[at]) <= ' '; };
  while (true) {
    while (i < command.size() && isBlank(i)) ++i;
    if (i >= command.size() || command.substr(i, 2) == "//") return words;
    if (command.substr(i, 2) == "/*") {
      const std::size_t end = command.find("*/", i + 1);
      if (end == std::string_view::npos) return words;
      i = end + 2;
      continue;
    }
    std::string word;
    if (command[i] == '"') {
      const std::size_t end = command.find('"', i + 1);
      word = command.substr(i + 1, end == std::string_view::npos ? std::string_view::npos : end - i - 1);
      i = end == std::string_view::npos ? command.size() : end + 1;
    } else {
      while (i < command.size() && !isBlank(i) && command[i] != '"' && command.substr(i, 2) != "//" &&
             command.substr(i, 2) != "/*")
        word += command[i++];
    }
    words.push_back(word);
  }
}

// Runs one file as the Id engines' command buffer does, when the buffer
// takes `room` bytes of it, and updates the player name (nullopt: the
// variable does not exist yet).
inline void Q3IdRun(const std::string& file, std::uint64_t room, std::optional<std::string>& name) {
  const std::string_view text(file.c_str());  // read as a C string
  if (text.size() > room) return;             // the buffer cannot take it
  // A command ends at LF, CR or a ; outside quotes; one of 1,024 bytes or
  // more is cut at 1,023, a byte dropped, and the rest is the next one.
  for (std::size_t start = 0; start < text.size();) {
    bool quoted = false;
    std::size_t end = start;
    for (; end < text.size(); ++end) {
      if (text[end] == '"') quoted = !quoted;
      if (text[end] == '\n' || text[end] == '\r' || (!quoted && text[end] == ';')) break;
    }
    const std::size_t length = std::min<std::size_t>(end - start, Q3LineLimit);
    const std::vector<std::string> words = Q3Words(text.substr(start, length));
    auto is = [&](std::size_t i, const char* word) { return EqualIgnoringCase(words[i], word); };
    if (words.size() >= 3 && is(1, "name")) {
      if (is(0, "set")) {  // the values joined with blanks
        std::string joined = words[2];
        for (std::size_t i = 3; i < words.size(); ++i) joined += " " + words[i];
        name = joined;
      } else if ((is(0, "seta") || is(0, "sets") || is(0, "setu")) && words.size() == 3) {
        name = words[2];
      }
    } else if (name && words.size() >= 2 && is(0, "name")) {  // an existing variable: its first value
      name = words[1];
    }
    start += length + 1;
  }
}

// The player name the game has after its start, or nullopt when the name
// never reaches a server (the user info refuses it).
inline std::optional<std::string> Q3NameAfterStart(
    const std::string& config, const std::optional<std::string>& autoexec = std::nullopt) {
  std::optional<std::string> name;
  Q3IdRun(config, Q3ConfigLimit, name);
  if (autoexec) Q3IdRun(*autoexec, Q3CommandBuffer - 1, name);
  if (!name) name = "UnnamedPlayer";
  if (name->find_first_of("\\;\"") != std::string::npos) return std::nullopt;
  return name;
}

}  // namespace vexlor::testing
