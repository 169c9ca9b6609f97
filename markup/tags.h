// The tag languages inside player names and talk texts (unit UnitConst).
//
// Two dialects share one definition of "what the tag at a position is, how
// many characters it hides and what it does to the text attributes":
// DecodeTag. StripTags and the preview renderer both go through it.
//
// Texts are 8-bit strings. The argument readers take 1-based positions, as
// the tag language counts them; DecodeTag takes a 0-based index.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vexlor {

// A colour: red in the low byte, then green, then blue, high byte 0.
using Color = std::uint32_t;

constexpr Color MakeColor(unsigned red, unsigned green, unsigned blue) {
  return (red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16);
}
constexpr unsigned RedOf(Color c) { return c & 0xFF; }
constexpr unsigned GreenOf(Color c) { return (c >> 8) & 0xFF; }
constexpr unsigned BlueOf(Color c) { return (c >> 16) & 0xFF; }

// The ten colours of the Q3 colour codes "^0" to "^9".
extern const std::array<Color, 10> Q3Palette;

// Text attributes that tags change; they apply to every visible character
// that follows.
struct TagState {
  Color color = 0;
  int opacity = 255;    // 0 draws in the background colour, 255 in full colour
  int flashSpeed = -1;  // -1 no flashing, 0 (slow) to 9 (fast)
  bool bold = false;
  bool italic = false;

  void Reset() { *this = TagState{}; }
  bool operator==(const TagState&) const = default;
};

enum class Dialect { Sam, Q3 };

// The tag that begins with the "^" at index `index` of `text`: returns how
// many characters it hides (the "^" included, never past the end of the text)
// and applies its effect to `state`. An index at or past the end hides 0.
std::size_t DecodeTag(std::string_view text, std::size_t index, Dialect dialect, TagState& state);

// The colour written as "rrggbb" by the six characters at 1-based position
// `from`, red in the low byte; -1 when there are fewer than six characters
// or one of them is not a hexadecimal digit.
std::int32_t ParseHexColor(std::string_view text, std::size_t from);
// The value 0..255 of the two hexadecimal digits at `from`, or -1.
std::int32_t ParseHexByte(std::string_view text, std::size_t from);
// The decimal value of the `count` characters at `from`, or -1 when fewer
// remain or they are not a decimal integer (leading blanks and one sign
// allowed, within the signed 32-bit range).
std::int32_t ParseDecimal(std::string_view text, std::size_t from, std::size_t count);
// The text with "0" put in front until it is `width` characters long.
std::string PadZeros(std::string_view text, std::size_t width);
// The text without its Sam tags.
std::string StripTags(std::string_view text);

}  // namespace vexlor
