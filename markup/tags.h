// The tag languages inside player names and talk texts (unit UnitConst).
//
// Two dialects share one definition of "what the tag at a position is, how
// many characters it hides and what it does to the text attributes":
// DecodeTag. StripTags and the preview renderer both go through it, by the
// program's own rules or by the games' (TagRules).
//
// Texts are 8-bit strings. The argument readers take 1-based positions, as
// the tag language counts them; DecodeTag takes a 0-based index.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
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

struct EngineColours;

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

// How the text of "^f" flashes: over the ten flash phases of the program's
// timer, or as the Serious Engine does, 0.5 + 0.5 sin((1 + 2 speed) t).
enum class FlashCurve { Phases, Sine };

// The rules a text is read and drawn by. The program's own preview and the
// games agree on the tag letters, on how many characters each tag hides and
// on what the faces, resets and colour codes do; they differ only where these
// fields say, so every difference between the two ways of drawing is here.
struct TagRules {
  Dialect dialect = Dialect::Sam;
  // Colour of the colour resets "^r" and "^C", and of untagged text unless
  // the text starts in another colour.
  Color defaultColor = 0;
  // Colour of untagged text at the start, when it is not defaultColor.
  std::optional<Color> startColor = std::nullopt;
  // Arguments read as the games read them: "^c" and "^a" take their six or two
  // characters as C's strtoul(..., 16) does, "^f" takes its character minus '0'
  // clamped to 0..9. Otherwise only exact hexadecimal digits and a decimal
  // digit count.
  bool argumentsAsC = false;
  // Sam: a "^" before a character that is no tag stops the drawing of the
  // rest, and "^^" draws one "^" (the Serious Engine). Otherwise both
  // characters are hidden and the text goes on.
  bool oddCaretStops = false;
  // Sam: a tab is neither drawn nor takes room (the Serious Engine).
  bool tabsHidden = false;
  // Q3: which characters after a "^" make a colour code, and their colours
  // (engine_colours.h); null: the program's own, the digits into the ten
  // colours of Q3Palette.
  const EngineColours* q3Colours = nullptr;
  // Q3: a "^" before a character that makes no colour code, or at the end,
  // is drawn, as the games draw it. Otherwise every "^" is hidden with the
  // character after it.
  bool q3OddCaretDrawn = false;
  FlashCurve flash = FlashCurve::Phases;
  // The engines take the name as a C string: it ends at its first 0 byte.
  bool endsAtZeroByte = false;
  // Sam: what the engine puts after a player's name wherever it prints it.
  std::string_view nameSuffix;
  // Q3: the name reaches the other players as the server passes it on
  // (Q3ServerName).
  bool serverCleansName = false;
};

// The program's own preview (the tag table above) and the games' drawing.
const TagRules& DocumentRules(Dialect dialect);
const TagRules& EngineRules(Dialect dialect);
// How Serious Sam draws a talk text: as a chat message, which it prints
// after "^o^cFFFFFF", so untagged text is white and a colour reset goes back
// to the light blue of the console lines.
const TagRules& EngineTalkRules();

// What follows the characters a tag hides.
enum class AfterTag {
  Go,        // reading goes on after them
  DrawNext,  // the character right after them is drawn as it is, never read as a tag
  Stop,      // nothing more is drawn
};

struct DecodedTag {
  std::size_t hidden = 0;  // from the "^" on, never past the end of the text
  AfterTag after = AfterTag::Go;
};

// The tag that begins with the "^" at index `index` of `text`, read by
// `rules`: how many characters it hides, what follows, and its effect on
// `state`. An index at or past the end hides 0.
DecodedTag DecodeTag(std::string_view text, std::size_t index, const TagRules& rules, TagState& state);
// The same by the program's own rules, which always go on after the tag:
// returns how many characters it hides.
std::size_t DecodeTag(std::string_view text, std::size_t index, Dialect dialect, TagState& state);

// The text the rules draw for a player's name: the name itself, or what the
// games make of it (cut at a 0 byte, the engine's suffix added, the server's
// cleaning done). Uses `buffer` when the text differs from the name.
std::string_view NameAsDrawn(std::string_view name, const TagRules& rules, std::string& buffer);

// The colour of Q3 colour code character `code` in the games' eight-colour
// table: entry (code - '0') & 7, so letters and signs colour too.
Color Q3EngineColor(char code);

// How a Quake III engine name reaches the other players (Quake III 1.32 and
// Return to Castle Wolfenstein alike): a name holding a backslash, ";" or a
// double quote is never sent; "%" and bytes from 0x80 on arrive as "."; the server
// drops leading blanks, every colour code whose colour is black, a fourth and
// further blank in a row and a lone "^" at the end, and cuts the name to 35
// bytes without splitting a colour code. A name left without a visible
// character becomes "UnnamedPlayer".
std::string Q3ServerName(std::string_view name);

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
// The number of characters Serious Sam's name box counts in a text, tags not
// counted, as the Serious Engine's undecorating leaves them: "^c", "^a" and
// "^f" hide up to six, two and two characters after them; "^b", "^i", "^r",
// "^o", "^C", "^A", "^F", "^B" and "^I" hide themselves; "^^" leaves one
// "^"; a "^" before any other character or at the end stays. The text ends
// at a NUL byte.
std::size_t SamBoxLength(std::string_view text);

}  // namespace vexlor
