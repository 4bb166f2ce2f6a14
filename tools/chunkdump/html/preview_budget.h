// How many payload bytes the HTML page embeds for its previews: a payload
// above the limit for one, or past what is left of the limit for the page,
// is not embedded, so the page stays small enough for a browser to open.
#pragma once

#include <cstdint>
#include <string>

struct PreviewLimits {
  static constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
  std::uint64_t eachPayload = 16 * kMiB;
  std::uint64_t wholePage = 64 * kMiB;
};

class PreviewBudget {
 public:
  explicit PreviewBudget(const PreviewLimits& limits) : limits_(limits) {}

  // Whether a payload of `size` bytes is embedded; if so its bytes are
  // taken from the page's budget, else `why` says why not, in words.
  bool take(std::uint64_t size, std::string& why);

  // Payloads embedded and left out so far.
  std::uint64_t embedded() const { return embedded_; }
  std::uint64_t leftOut() const { return leftOut_; }

 private:
  PreviewLimits limits_;
  std::uint64_t used_ = 0;
  std::uint64_t embedded_ = 0;
  std::uint64_t leftOut_ = 0;
};

// "16 MiB", "3 KiB" for whole multiples, else "1000 bytes" ("1 byte").
std::string byteCountText(std::uint64_t bytes);
