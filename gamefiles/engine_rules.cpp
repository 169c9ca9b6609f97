#include "gamefiles/engine_rules.h"

#include <string>
#include <string_view>

#include "gamefiles/unit_files.h"
#include "platform/letter_case.h"

namespace vexlor {
namespace {

// True when the shell's scanner takes `body` whole as the inside of one
// string: every double quote in it has a backslash before it, and it does not
// end inside an escape.
bool IsStringBody(std::string_view body) {
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (body[i] == '\\') {
      if (++i == body.size()) return false;
    } else if (body[i] == '"') {
      return false;
    }
  }
  return true;
}

}  // namespace

const char* Q3NameRefusal(std::string_view name) {
  const std::size_t at = name.find_first_of("\"\\;");
  if (at == std::string_view::npos) return nullptr;
  return name[at] == '"' ? "a double quote" : name[at] == '\\' ? "a backslash" : "a semicolon";
}

std::string EscapeSaidText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      if (c == '\\' || c == '"') out += '\\';
      out += c;
    }
  }
  return out;
}

std::string SaidText(std::string_view pressed) {
  if (pressed.size() >= SayOpen.size() + SayClose.size() && StartsWithIgnoringCase(pressed, SayOpen) &&
      pressed.substr(pressed.size() - SayClose.size()) == SayClose) {
    const std::string_view body =
        pressed.substr(SayOpen.size(), pressed.size() - SayOpen.size() - SayClose.size());
    if (IsStringBody(body)) {
      std::string text;
      text.reserve(body.size());
      for (std::size_t i = 0; i < body.size(); ++i) {
        char c = body[i];
        if (c == '\\') {
          c = body[++i];
          if (c == 'n') c = '\n';
          if (c == 'r') c = '\r';
        }
        text += c;
      }
      return text;
    }
  }
  return StripLabel(SayClose, StripLabel(SayOpen, pressed));
}

}  // namespace vexlor
