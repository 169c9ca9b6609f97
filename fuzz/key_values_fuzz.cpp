// Steam's key-value reader on any bytes: it returns (no crash, no hang, no
// unbounded recursion), never builds blocks deeper than its limit, and
// reading the same bytes twice gives the same entries.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "discovery/key_values.h"
#include "fuzz/fuzz_file.h"

namespace {

int Depth(const vexlor::KeyValue& block) {
  int deepest = 0;
  for (const vexlor::KeyValue& child : block.children)
    if (child.block) {
      const int d = 1 + Depth(child);
      if (d > deepest) deepest = d;
    }
  return deepest;
}

bool Same(const vexlor::KeyValue& a, const vexlor::KeyValue& b) {
  if (a.key != b.key || a.value != b.value || a.block != b.block || a.children.size() != b.children.size())
    return false;
  for (std::size_t i = 0; i < a.children.size(); ++i)
    if (!Same(a.children[i], b.children[i])) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const vexlor::KeyValue root = vexlor::ParseKeyValues(text);
  VEXLOR_FUZZ_CHECK(root.block);
  VEXLOR_FUZZ_CHECK(Depth(root) <= vexlor::kMaxKeyValueDepth);
  VEXLOR_FUZZ_CHECK(Same(root, vexlor::ParseKeyValues(text)));
  if (const vexlor::KeyValue* folders = root.Find("libraryfolders"))
    for (const vexlor::KeyValue& entry : folders->children) (void)entry.Text("path");
  return 0;
}
