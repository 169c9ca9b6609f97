// A controls file read, written and read again gives the same talk actions'
// names and keys, the same other blocks and other lines, and the same free
// keys, which are the key names no other block binds, and the same said
// texts. A write the game would not read as written is refused and leaves the
// file as it was.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_file.h"
#include "gamefiles/unit_files.h"
#include "platform/io.h"

namespace {

struct Talk {
  std::string name, key, text;
};

std::vector<Talk> TalksOf(const vexlor::UnitKeys& keys) {
  std::vector<Talk> talks;
  const vexlor::TalkList& list = keys.Talks();
  for (std::size_t i = 0; i < list.Count(); ++i) {
    const auto index = static_cast<std::ptrdiff_t>(i);
    talks.push_back({list.Name(index), list.Talk(index).Key, list.Talk(index).Text});
  }
  return talks;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const vexlor::fuzz::ScratchFile file(".ctl");
  file.Put(data, size);
  vexlor::UnitKeys keys;
  vexlor::UnitFiles files(keys);
  VEXLOR_FUZZ_CHECK(files.ReadControlsFile(file.Path()));
  const std::vector<Talk> talks = TalksOf(keys);
  const std::vector<vexlor::TControl> controls = files.OtherControls;
  const vexlor::TextLines lines = files.OtherLines;
  const vexlor::KeyList keyList = keys.Keys();
  // The free keys are all key names but those of the other blocks.
  vexlor::KeyList expectedKeys;
  vexlor::FillKeyList(expectedKeys);
  for (const vexlor::TControl& control : controls) {
    vexlor::RemoveKey(expectedKeys, control.Key1);
    vexlor::RemoveKey(expectedKeys, control.Key2);
  }
  VEXLOR_FUZZ_CHECK(keyList == expectedKeys);

  const std::string before = file.Get();
  try {
    files.WriteControlsFile(file.Path());
  } catch (const vexlor::IoError&) {
    VEXLOR_FUZZ_CHECK(file.Get() == before);
    return 0;
  }
  VEXLOR_FUZZ_CHECK(files.ReadControlsFile(file.Path()));
  const std::vector<Talk> again = TalksOf(keys);
  VEXLOR_FUZZ_CHECK(again.size() == talks.size());
  for (std::size_t i = 0; i < talks.size(); ++i) {
    VEXLOR_FUZZ_CHECK(again[i].name == talks[i].name);
    VEXLOR_FUZZ_CHECK(again[i].key == talks[i].key);
    VEXLOR_FUZZ_CHECK(again[i].text == talks[i].text);
  }
  VEXLOR_FUZZ_CHECK(files.OtherControls == controls);
  VEXLOR_FUZZ_CHECK(files.OtherLines == lines);
  VEXLOR_FUZZ_CHECK(keys.Keys() == keyList);
  return 0;
}
