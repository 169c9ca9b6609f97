// Zip archives built in the tests, byte by byte: entries stored or deflated
// (fixed Huffman codes, with back references to what came before), the
// directory and its end record. Every field can be spoilt on purpose.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gamefiles/inflate.h"

namespace vexlor::testing {

// Bits written first-lowest, as deflated data holds them.
class BitWriter {
 public:
  void Put(unsigned value, int count) {
    for (int i = 0; i < count; ++i) Bit((value >> i) & 1);
  }
  // A Huffman code: its first bit is its highest.
  void Code(unsigned code, int length) {
    for (int i = length - 1; i >= 0; --i) Bit((code >> i) & 1);
  }
  std::string Done() {
    if (used_ != 0) bytes_ += static_cast<char>(current_);
    return bytes_;
  }

 private:
  void Bit(unsigned bit) {
    current_ |= bit << used_;
    if (++used_ == 8) {
      bytes_ += static_cast<char>(current_);
      current_ = 0;
      used_ = 0;
    }
  }
  std::string bytes_;
  unsigned current_ = 0;
  int used_ = 0;
};

// One fixed-code block: literals, and a back reference (length 3 to 258,
// distance 1 to 32,768) wherever the last 32 KB repeat at least 3 bytes.
inline std::string Deflate(std::string_view data) {
  static constexpr unsigned short kLengthBase[] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                   15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                   67, 83, 99, 115, 131, 163, 195, 227, 258};
  static constexpr unsigned char kLengthExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                   2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
  static constexpr unsigned short kDistanceBase[] = {
      1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
      193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
  static constexpr unsigned char kDistanceExtra[] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                     6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
  BitWriter out;
  out.Put(1, 1);  // the last block
  out.Put(1, 2);  // fixed codes
  auto symbol = [&](unsigned s) {
    if (s < 144)
      out.Code(0x30 + s, 8);
    else if (s < 256)
      out.Code(0x190 + s - 144, 9);
    else if (s < 280)
      out.Code(s - 256, 7);
    else
      out.Code(0xC0 + s - 280, 8);
  };
  for (std::size_t at = 0; at < data.size();) {
    std::size_t best = 0;
    std::size_t back = 0;
    for (std::size_t from = at > 32768 ? at - 32768 : 0; from < at; ++from) {
      std::size_t length = 0;
      while (length < 258 && at + length < data.size() && data[from + length] == data[at + length]) ++length;
      if (length > best) best = length, back = at - from;
      if (best == 258) break;
    }
    if (best < 3) {
      symbol(static_cast<unsigned char>(data[at++]));
      continue;
    }
    int l = 28;
    while (kLengthBase[l] > best) --l;
    symbol(257 + unsigned(l));
    out.Put(unsigned(best - kLengthBase[l]), kLengthExtra[l]);
    int d = 29;
    while (kDistanceBase[d] > back) --d;
    out.Code(unsigned(d), 5);
    out.Put(unsigned(back - kDistanceBase[d]), kDistanceExtra[d]);
    at += best;
  }
  symbol(256);
  return out.Done();
}

struct ZipItem {
  std::string name;
  std::string bytes;
  bool deflated = false;
};

inline void Put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
inline void Put32(std::string& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// The bytes of a zip archive of the items, in their order.
inline std::string ZipBytes(const std::vector<ZipItem>& items) {
  std::string out;
  std::string directory;
  for (const ZipItem& item : items) {
    const std::string packed = item.deflated ? Deflate(item.bytes) : item.bytes;
    const std::uint32_t crc = Crc32(item.bytes);
    const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
    auto common = [&](std::string& to) {
      Put16(to, 20);  // version needed
      Put16(to, 0);   // flags
      Put16(to, item.deflated ? 8 : 0);
      Put32(to, 0);  // time and date
      Put32(to, crc);
      Put32(to, static_cast<std::uint32_t>(packed.size()));
      Put32(to, static_cast<std::uint32_t>(item.bytes.size()));
      Put16(to, static_cast<std::uint32_t>(item.name.size()));
      Put16(to, 0);  // extra field
    };
    Put32(out, 0x04034b50);
    common(out);
    out += item.name;
    out += packed;
    Put32(directory, 0x02014b50);
    Put16(directory, 20);  // made by
    common(directory);
    Put16(directory, 0);  // comment
    Put16(directory, 0);  // disk
    Put16(directory, 0);  // internal attributes
    Put32(directory, 0);  // external attributes
    Put32(directory, offset);
    directory += item.name;
  }
  const std::uint32_t start = static_cast<std::uint32_t>(out.size());
  out += directory;
  Put32(out, 0x06054b50);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, static_cast<std::uint32_t>(items.size()));
  Put16(out, static_cast<std::uint32_t>(items.size()));
  Put32(out, static_cast<std::uint32_t>(directory.size()));
  Put32(out, start);
  Put16(out, 0);  // comment
  return out;
}

// Where the directory of an archive ZipBytes made starts, and its end record.
inline std::size_t DirectoryOf(const std::string& zip) {
  const std::size_t end = zip.size() - 22;
  return std::size_t(static_cast<unsigned char>(zip[end + 16])) |
         std::size_t(static_cast<unsigned char>(zip[end + 17])) << 8 |
         std::size_t(static_cast<unsigned char>(zip[end + 18])) << 16 |
         std::size_t(static_cast<unsigned char>(zip[end + 19])) << 24;
}
inline std::size_t EndOf(const std::string& zip) { return zip.size() - 22; }

// Overwrites the bytes at `at` with a little-endian value of `width` bytes.
inline std::string Spoilt(std::string zip, std::size_t at, std::uint32_t value, int width) {
  for (int i = 0; i < width; ++i) zip[at + std::size_t(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
  return zip;
}

}  // namespace vexlor::testing
