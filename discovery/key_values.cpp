/*
 * Turns key-value text into a tree of entries and looks entries up in it. A tokenizer yields words
 * and braces, and a recursive reader pairs them into keys with a text or a block, adding children
 * in the order of the text. A quoted brace is plain text, so each token comes with a flag that
 * says whether it was quoted.
 */
#include "discovery/key_values.h"

#include "platform/letter_case.h"

namespace vexlor {
namespace {

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  // Reads entries into `block` up to its closing "}" or the end of the text.
  void ReadBlock(KeyValue& block, int depth) {
    std::string token;
    bool quoted = false;
    while (Next(token, quoted)) {
      if (!quoted && token == "}") {
        if (depth > 0) return;
        continue;  // a stray "}" at the top
      }
      if (!quoted && token == "{") {  // a block without a key
        SkipOrRead(block, std::string(), depth);
        continue;
      }
      std::string key = std::move(token);
      std::string value;
      bool valueQuoted = false;
      if (!Next(value, valueQuoted)) {
        block.children.push_back({std::move(key), {}, {}, false});
        return;
      }
      if (!valueQuoted && value == "{") {
        SkipOrRead(block, std::move(key), depth);
      } else if (!valueQuoted && value == "}") {
        // The brace is already consumed, so below the top it must also end this block; the key
        // stays with an empty text.
        block.children.push_back({std::move(key), {}, {}, false});
        if (depth > 0) return;
      } else {
        block.children.push_back({std::move(key), std::move(value), {}, false});
      }
    }
  }

 private:
  void SkipOrRead(KeyValue& parent, std::string key, int depth) {
    // The top is depth 0, so 32 nested levels are read; a block at depth 33 is dropped along with
    // its key.
    if (depth + 1 > kMaxKeyValueDepth) {
      SkipBlock();
      return;
    }
    KeyValue child{std::move(key), {}, {}, true};
    ReadBlock(child, depth + 1);
    parent.children.push_back(std::move(child));
  }

  // Skips a block's content up to its closing "}", without building it.
  void SkipBlock() {
    // The opening brace is already read. Counting braces instead of recursing keeps the stack flat
    // however deep the text nests.
    int open = 1;
    std::string token;
    bool quoted = false;
    while (open > 0 && Next(token, quoted)) {
      if (quoted) continue;
      if (token == "{") ++open;
      if (token == "}") --open;
    }
  }

  static bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
  }

  // The next token: a quoted text, a bare word, "{" or "}". False at the end.
  bool Next(std::string& token, bool& quoted) {
    token.clear();
    quoted = false;
    for (;;) {
      while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
      if (pos_ >= text_.size()) return false;
      if (text_.compare(pos_, 2, "//") == 0) {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
        continue;
      }
      if (text_[pos_] == '[') {  // a condition such as [$WIN32]
        const std::size_t end = text_.find(']', pos_);
        // Without a closing bracket the rest of the text is dropped.
        pos_ = end == std::string_view::npos ? text_.size() : end + 1;
        continue;
      }
      break;
    }
    const char c = text_[pos_];
    if (c == '{' || c == '}') {
      token = c;
      ++pos_;
      return true;
    }
    if (c == '"') {
      quoted = true;
      ++pos_;
      while (pos_ < text_.size() && text_[pos_] != '"') {
        char ch = text_[pos_++];
        if (ch == '\\' && pos_ < text_.size()) {
          const char e = text_[pos_++];
          // Other escaped characters stand for themselves: C:\\Games gives C:\Games, and \" does
          // not end the text.
          ch = e == 'n' ? '\n' : e == 't' ? '\t' : e;
        }
        token += ch;
      }
      if (pos_ < text_.size()) ++pos_;  // the closing quote
      return true;
    }
    // The first character is none of these stops, so at least one is taken and the reader moves
    // on. Slashes or a bracket inside a word stay part of it.
    while (pos_ < text_.size() && !IsSpace(text_[pos_]) && text_[pos_] != '"' && text_[pos_] != '{' &&
           text_[pos_] != '}')
      token += text_[pos_++];
    return true;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

const KeyValue* KeyValue::Find(std::string_view name) const {
  for (const KeyValue& child : children)
    if (EqualIgnoringCase(child.key, name)) return &child;
  return nullptr;
}

std::string KeyValue::Text(std::string_view name) const {
  const KeyValue* child = Find(name);
  return child && !child->block ? child->value : std::string();
}

KeyValue ParseKeyValues(std::string_view text) {
  KeyValue root;
  root.block = true;
  Reader(text).ReadBlock(root, 0);
  return root;
}

}  // namespace vexlor
