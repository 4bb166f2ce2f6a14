// Counts in messages: "1 record", "2 records".
#pragma once

#include <cstdint>
#include <string>

inline std::string counted(std::uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}
