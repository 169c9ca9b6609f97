/*
 * Keeps the table of key names and the two lists UnitKeys owns, the keys on offer and the talk
 * actions. Each list must be created before it is used: Keys and Talks throw a logic_error until
 * then, and the methods that change talk actions go through Talks. An index from a caller passes
 * through CheckedIndex before it reaches an entry. Taking a key out of the key list and giving it
 * to a talk action are separate calls, and neither does the other.
 */
#include <stdexcept>
#include <string>

#include "gamefiles/unit_keys.h"
#include "platform/letter_case.h"

namespace vexlor {
namespace {

// The index is signed so that -1, as for no selection, is refused by the first test instead of
// becoming a huge unsigned number.
std::size_t CheckedIndex(std::ptrdiff_t index, std::size_t count) {
  if (index < 0 || static_cast<std::size_t>(index) >= count) throw ListIndexError(index);
  return static_cast<std::size_t>(index);
}

}  // namespace

// FillKeyList offers the names in this order. The size must follow the number of names: with too
// few, the array would end in empty names.
const std::array<std::string_view, 96> KeyNames = {
    "None",        "F1",
    "F2",          "F3",
    "F4",          "F5",
    "F6",          "F7",
    "F8",          "F9",
    "F10",         "F11",
    "F12",         "A",
    "B",           "C",
    "D",           "E",
    "F",           "G",
    "H",           "I",
    "J",           "K",
    "L",           "M",
    "N",           "O",
    "P",           "Q",
    "R",           "S",
    "T",           "U",
    "V",           "W",
    "X",           "Y",
    "Z",           "0",
    "1",           "2",
    "3",           "4",
    "5",           "6",
    "7",           "8",
    "9",           "-",
    "=",           "[",
    "]",           ";",
    "'",           "\\",
    ",",           ".",
    "/",           "Insert",
    "Delete",      "Home",
    "End",         "Page Up",
    "Page Down",   "Arrow Up",
    "Arrow Down",  "Arrow Left",
    "Arrow Right", "Enter",
    "Backspace",   "Caps Lock",
    "Space",       "Tab",
    "Right Shift", "Right Control",
    "Left Shift",  "Left Control",
    "Left Alt",    "Num 0",
    "Num 1",       "Num 2",
    "Num 3",       "Num 4",
    "Num 5",       "Num 6",
    "Num 7",       "Num 8",
    "Num 9",       "Num Lock",
    "Num +",       "Num -",
    "Num /",       "Num *",
    "Num .",       "Num Enter",
};

ListIndexError::ListIndexError(std::ptrdiff_t index)
    : std::out_of_range("List index out of bounds (" + std::to_string(index) + ")") {}

void FillKeyList(KeyList& list) { list.assign(KeyNames.begin(), KeyNames.end()); }

// "None" stays in the list whatever is asked. Of other keys the first match goes, in any letter
// case; an unknown key changes nothing.
void RemoveKey(KeyList& list, std::string_view key) {
  if (EqualIgnoringCase(key, "none")) return;
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (EqualIgnoringCase(*it, key)) {
      list.erase(it);
      return;
    }
  }
}

const std::string& TalkList::Name(std::ptrdiff_t index) const {
  return entries_[CheckedIndex(index, entries_.size())].first;
}

// The entry holds its QELTTalk by pointer, so the reference outlives additions to the list, but
// not the deletion of this action.
QELTTalk& TalkList::Talk(std::ptrdiff_t index) {
  return *entries_[CheckedIndex(index, entries_.size())].second;
}

const QELTTalk& TalkList::Talk(std::ptrdiff_t index) const {
  return *entries_[CheckedIndex(index, entries_.size())].second;
}

// A second call replaces the list with an empty one, and references to the old list are dead.
void UnitKeys::CreateKeyList() { keyList_ = std::make_unique<KeyList>(); }
void UnitKeys::FreeKeyList() { keyList_.reset(); }

KeyList& UnitKeys::Keys() {
  if (!keyList_) throw std::logic_error("The key list has not been created");
  return *keyList_;
}

void UnitKeys::CreateTalkList() { talkList_ = std::make_unique<TalkList>(); }

void UnitKeys::FreeTalkList() {
  // Without a list, ClearTalkList would throw through Talks, so freeing twice has to stop here.
  if (!talkList_) return;
  ClearTalkList();
  talkList_.reset();
}

TalkList& UnitKeys::Talks() {
  if (!talkList_) throw std::logic_error("The talk-action list has not been created");
  return *talkList_;
}

const TalkList& UnitKeys::Talks() const {
  if (!talkList_) throw std::logic_error("The talk-action list has not been created");
  return *talkList_;
}

// Returns the index of the new action. It holds until an action before it is deleted, which moves
// the later ones down by one.
int UnitKeys::AddTalk(std::string_view name, std::string_view key, std::string_view text) {
  auto& entries = Talks().entries_;
  entries.emplace_back(std::string(name),
                       std::make_unique<QELTTalk>(QELTTalk{std::string(key), std::string(text)}));
  return static_cast<int>(entries.size() - 1);
}

void UnitKeys::DeleteTalk(std::ptrdiff_t index) {
  auto& entries = Talks().entries_;
  entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(CheckedIndex(index, entries.size())));
}

// A field passed as NotChangeMarker keeps its value. The index is checked before the first
// assignment, so a bad one changes nothing.
void UnitKeys::UpdateTalk(std::ptrdiff_t index, std::string_view name, std::string_view key,
                          std::string_view text) {
  auto& entries = Talks().entries_;
  auto& entry = entries[CheckedIndex(index, entries.size())];
  if (key != NotChangeMarker) entry.second->Key = key;
  if (text != NotChangeMarker) entry.second->Text = text;
  if (name != NotChangeMarker) entry.first = name;
}

// Empties the list but leaves it created, so AddTalk can follow at once.
void UnitKeys::ClearTalkList() {
  auto& entries = Talks().entries_;
  for (auto& entry : entries) entry.second.reset();
  entries.clear();
}

std::string TalkActionName(std::string_view visibleText) {
  std::string name(TalkNamePrefix);
  name += visibleText;
  // Keeps the name on one line and free of NULs. Each such character becomes one space, so
  // "Hi\r\nall" gets two; the prefix is left alone.
  for (std::size_t i = TalkNamePrefix.size(); i < name.size(); ++i)
    if (name[i] == '\n' || name[i] == '\r' || name[i] == '\0') name[i] = ' ';
  return name;
}

}  // namespace vexlor
