/*
 * Unpacks a deflate stream block by block. Inflater reads the block headers through Bits, which
 * holds the read position, builds the Huffman tables as Code objects and appends to one string,
 * which is also where back references copy from. Damage, an early end or too much output is thrown
 * as a Fault from wherever it is met, and Inflate turns it into an empty result with a reason.
 * Crc32 shares no state with the unpacking.
 */
#include "gamefiles/inflate.h"

#include <array>

namespace vexlor {
namespace {

// Ends the unpacking with its reason.
struct Fault {
  // Points to a string literal, so it can be handed out in Inflated after the exception is gone.
  const char* what;
};

constexpr const char* kCut = "the packed data ends early";
constexpr const char* kDamaged = "the packed data is damaged";

// Reads each byte from its lowest bit up. at_ is the current byte and used_ the number of its bits
// already taken, 0 to 7 between calls.
class Bits {
 public:
  explicit Bits(std::string_view data) : data_(data) {}

  // The next `count` bits, the first one lowest.
  unsigned Take(int count) {
    unsigned value = 0;
    for (int i = 0; i < count; ++i) value |= unsigned(Bit()) << i;
    return value;
  }
  int Bit() {
    if (at_ >= data_.size()) throw Fault{kCut};
    const int bit = (static_cast<unsigned char>(data_[at_]) >> used_) & 1;
    if (++used_ == 8) {
      used_ = 0;
      ++at_;
    }
    return bit;
  }
  // Skips to the next byte; then the bytes themselves.
  void SkipToByte() {
    if (used_ != 0) {
      used_ = 0;
      ++at_;
    }
  }
  // Needs a call of SkipToByte first, or a partly used byte would be returned again. at_ never
  // passes the size, so the subtraction cannot wrap, as at_ + count could.
  std::string_view Bytes(std::size_t count) {
    if (data_.size() - at_ < count) throw Fault{kCut};
    const std::string_view bytes = data_.substr(at_, count);
    at_ += count;
    return bytes;
  }

 private:
  std::string_view data_;
  std::size_t at_ = 0;
  int used_ = 0;
};

constexpr int kMaxBits = 15;

// A canonical Huffman code: how many codes each length has, and the
// symbols in code order.
class Code {
 public:
  // `lengths[s]`: the code length of symbol s, 0 for a symbol without a code.
  // A set of lengths that asks for more codes than there are is damaged; one
  // with codes left over is taken (a code left over is damage when met).
  Code(const unsigned char* lengths, int count) {
    for (int s = 0; s < count; ++s) ++counts_[lengths[s]];
    // The codes still free at each length. Lengths 1, 2, 2 give 2 - 1 = 1, then 2 - 2 = 0, a full
    // set; three codes of length 1 give 2 - 3 = -1 and are refused.
    int left = 1;
    for (int length = 1; length <= kMaxBits; ++length) {
      left = 2 * left - counts_[length];
      if (left < 0) throw Fault{kDamaged};
    }
    std::array<int, kMaxBits + 2> offsets{};
    for (int length = 1; length <= kMaxBits; ++length)
      offsets[length + 1] = offsets[length] + counts_[length];
    // Sorts the symbols by code length and, within a length, by number; Decode relies on this
    // order.
    for (int s = 0; s < count; ++s)
      if (lengths[s] != 0) symbols_[offsets[lengths[s]]++] = static_cast<short>(s);
  }

  // Code bits arrive highest first, unlike the numbers of Take. `first` is the lowest code of the
  // current length and `index` the place of its symbol. With lengths 1, 2, 2 for symbols 0, 1, 2,
  // the bits 1, 1 miss at length 1 (1 - 0 is not below 1); then first is 2, code is 3 and
  // symbols_[1 + 3 - 2] is symbol 2.
  int Decode(Bits& bits) const {
    int code = 0;
    int first = 0;
    int index = 0;
    for (int length = 1; length <= kMaxBits; ++length) {
      code |= bits.Bit();
      const int count = counts_[length];
      if (code - first < count) return symbols_[index + code - first];
      index += count;
      first = (first + count) << 1;
      code <<= 1;
    }
    throw Fault{kDamaged};
  }

 private:
  std::array<short, kMaxBits + 1> counts_{};
  std::array<short, 288> symbols_{};
};

// Symbol 257 + l stands for kLengthBase[l] plus a number of kLengthExtra[l] bits. Symbol 266 has l
// = 9, base 13 and one extra bit, so it means 13 or 14. The distance tables work the same way from
// symbol 0.
constexpr std::array<unsigned short, 29> kLengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                        15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                        67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<unsigned char, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                        2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<unsigned short, 30> kDistanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<unsigned char, 30> kDistanceExtra = {
    0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

class Inflater {
 public:
  Inflater(std::string_view data, std::size_t limit) : bits_(data), limit_(limit) {}

  std::string Run() {
    for (bool last = false; !last;) {
      last = bits_.Bit() != 0;
      switch (bits_.Take(2)) {
        case 0: Stored(); break;
        case 1: Fixed(); break;
        case 2: Dynamic(); break;
        default: throw Fault{kDamaged};
      }
    }
    return std::move(out_);
  }

 private:
  // Must be called before anything is appended: that keeps out_ within limit_, so the subtraction
  // cannot wrap.
  void Room(std::size_t more) {
    if (limit_ - out_.size() < more) throw Fault{"it unpacks to more bytes than it may have"};
  }

  void Stored() {
    bits_.SkipToByte();
    const std::string_view header = bits_.Bytes(4);
    auto byte = [&](int i) { return unsigned(static_cast<unsigned char>(header[std::size_t(i)])); };
    const unsigned length = byte(0) | byte(1) << 8;
    // The length is followed by its complement, both low byte first: 5 is held as 05 00 FA FF, and
    // the two halves XOR to FFFF.
    if ((length ^ (byte(2) | byte(3) << 8)) != 0xFFFFu) throw Fault{kDamaged};
    Room(length);
    out_.append(bits_.Bytes(length));
  }

  void Fixed() {
    std::array<unsigned char, 288 + 30> lengths{};
    // Symbols 286 and 287 get codes to fill the set, but Block refuses them when they turn up in
    // data.
    for (int s = 0; s < 288; ++s) lengths[std::size_t(s)] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    for (int s = 0; s < 30; ++s) lengths[std::size_t(288 + s)] = 5;
    Block(Code(lengths.data(), 288), Code(lengths.data() + 288, 30));
  }

  void Dynamic() {
    const int literals = int(bits_.Take(5)) + 257;
    const int distances = int(bits_.Take(5)) + 1;
    const int lengthCodes = int(bits_.Take(4)) + 4;
    // The five-bit fields can reach 288 and 32, more than the array of lengths below holds.
    if (literals > 286 || distances > 30) throw Fault{kDamaged};
    static constexpr std::array<unsigned char, 19> kOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                             11, 4,  12, 3, 13, 2, 14, 1, 15};
    std::array<unsigned char, 19> lengthLengths{};
    for (int i = 0; i < lengthCodes; ++i)
      lengthLengths[kOrder[std::size_t(i)]] = static_cast<unsigned char>(bits_.Take(3));
    const Code lengthCode(lengthLengths.data(), 19);
    std::array<unsigned char, 286 + 30> lengths{};
    // Literal and distance lengths form one sequence, so a repeat may run from the first group
    // into the second; it may not pass the end of both.
    for (int s = 0; s < literals + distances;) {
      const int symbol = lengthCode.Decode(bits_);
      if (symbol < 16) {
        lengths[std::size_t(s++)] = static_cast<unsigned char>(symbol);
        continue;
      }
      unsigned char repeated = 0;
      int times = 0;
      // Symbol 16 repeats the length before it 3 to 6 times, so it cannot come first. 17 and 18
      // write 3 to 10 and 11 to 138 zeros.
      if (symbol == 16) {
        if (s == 0) throw Fault{kDamaged};
        repeated = lengths[std::size_t(s - 1)];
        times = 3 + int(bits_.Take(2));
      } else if (symbol == 17) {
        times = 3 + int(bits_.Take(3));
      } else {
        times = 11 + int(bits_.Take(7));
      }
      if (s + times > literals + distances) throw Fault{kDamaged};
      while (times-- > 0) lengths[std::size_t(s++)] = repeated;
    }
    if (lengths[256] == 0) throw Fault{kDamaged};  // no end of block
    Block(Code(lengths.data(), literals), Code(lengths.data() + literals, distances));
  }

  void Block(const Code& literal, const Code& distance) {
    for (;;) {
      const int symbol = literal.Decode(bits_);
      if (symbol < 256) {
        Room(1);
        out_ += static_cast<char>(symbol);
        continue;
      }
      if (symbol == 256) return;
      const std::size_t l = std::size_t(symbol - 257);
      if (l >= kLengthBase.size()) throw Fault{kDamaged};
      const std::size_t length = kLengthBase[l] + bits_.Take(kLengthExtra[l]);
      const std::size_t d = std::size_t(distance.Decode(bits_));
      if (d >= kDistanceBase.size()) throw Fault{kDamaged};
      const std::size_t back = kDistanceBase[d] + bits_.Take(kDistanceExtra[d]);
      // A distance may not reach back before the first byte of output. It may reach into earlier
      // blocks, as out_ holds them all.
      if (back > out_.size()) throw Fault{kDamaged};
      Room(length);
      // Copied byte by byte because the source may overlap what is being written: after "ab", a
      // distance of 2 and a length of 5 append "ababa".
      for (std::size_t i = 0; i < length; ++i) out_ += out_[out_.size() - back];
    }
  }

  Bits bits_;
  std::size_t limit_;
  std::string out_;
};

// Entry n is what eight single-bit steps make of the byte n, so Crc32 can take a whole byte at a
// time.
constexpr std::array<std::uint32_t, 256> kCrcTable = [] {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}();

}  // namespace

Inflated Inflate(std::string_view data, std::size_t limit) {
  try {
    return {Inflater(data, limit).Run(), nullptr};
  } catch (const Fault& fault) {
    return {{}, fault.what};
  }
}

std::uint32_t Crc32(std::string_view bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char c : bytes) crc = kCrcTable[(crc ^ static_cast<unsigned char>(c)) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

}  // namespace vexlor
