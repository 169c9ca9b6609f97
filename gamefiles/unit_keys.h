// Key names and the talk-action model (unit UnitKeys).
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vexlor {

// The 96 key names the program offers, in the order of the key list.
extern const std::array<std::string_view, 96> KeyNames;

// What the name of a talk action begins with: the editor names an action
// after its text, this prefix followed by the text without its tags.
inline constexpr std::string_view TalkNamePrefix = "QELT Talk ";
// The name of a talk action whose text shows `visibleText`: TalkNamePrefix
// and the text on one line, its line breaks and NUL bytes as blanks.
std::string TalkActionName(std::string_view visibleText);

// Passed to UpdateTalk in place of a field that is to stay unchanged.
inline constexpr std::string_view NotChangeMarker = "@@NotChange@@";

// An index outside a list.
class ListIndexError : public std::out_of_range {
 public:
  explicit ListIndexError(std::ptrdiff_t index);
};

// The key names still free for talk actions.
using KeyList = std::vector<std::string>;

// Empties the list, then appends the 96 KeyNames in order.
void FillKeyList(KeyList& list);
// Removes the first entry equal to `key` ignoring the case of A-Z; "none" in
// any case removes nothing.
void RemoveKey(KeyList& list, std::string_view key);

// One talk action: the bound key and the said text.
struct QELTTalk {
  std::string Key;
  std::string Text;
};

// The talk actions in the order they were added; each entry owns its record.
class TalkList {
 public:
  std::size_t Count() const { return entries_.size(); }
  const std::string& Name(std::ptrdiff_t index) const;
  QELTTalk& Talk(std::ptrdiff_t index);
  const QELTTalk& Talk(std::ptrdiff_t index) const;

 private:
  friend class UnitKeys;
  std::vector<std::pair<std::string, std::unique_ptr<QELTTalk>>> entries_;
};

// The module state of UnitKeys: the key list and the talk-action list.
class UnitKeys {
 public:
  void CreateKeyList();  // an empty KeyList
  void FreeKeyList();
  bool HasKeyList() const { return keyList_ != nullptr; }
  KeyList& Keys();  // the created KeyList; std::logic_error before

  void CreateTalkList();
  // Runs ClearTalkList, then destroys the list.
  void FreeTalkList();
  bool HasTalkList() const { return talkList_ != nullptr; }
  TalkList& Talks();  // the created TalkList; std::logic_error before
  const TalkList& Talks() const;

  // Appends (name, new QELTTalk{key, text}) and returns its index.
  int AddTalk(std::string_view name, std::string_view key, std::string_view text);
  // Frees the record at the index and removes the entry.
  void DeleteTalk(std::ptrdiff_t index);
  // Sets Key, then Text, then the name, each unless it is NotChangeMarker.
  void UpdateTalk(std::ptrdiff_t index, std::string_view name, std::string_view key, std::string_view text);
  // Frees every record, then empties the list.
  void ClearTalkList();

 private:
  std::unique_ptr<KeyList> keyList_;
  std::unique_ptr<TalkList> talkList_;
};

}  // namespace vexlor
