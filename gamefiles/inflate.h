// Deflated data (RFC 1951, as zip archives hold it) unpacked with a bound on
// what it unpacks to: damaged, cut or hostile data ends with a fault, never
// with more memory or time than the bound allows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vexlor {

struct Inflated {
  std::string bytes;
  // Why the data cannot be unpacked, as a message's reason reads it; null
  // when it was unpacked.
  const char* fault = nullptr;
};

// Unpacks raw deflated data (no zlib or gzip wrapper) of at most `limit`
// bytes. Data that would unpack to more is a fault.
Inflated Inflate(std::string_view data, std::size_t limit);

// The CRC-32 of zip archives (polynomial 0xEDB88320).
std::uint32_t Crc32(std::string_view bytes);

}  // namespace vexlor
