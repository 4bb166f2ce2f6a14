/*
 * Admits payloads one at a time against two limits, one per payload and one per page, and counts
 * those embedded and left out; byteCountText words byte counts for these messages.
 */
#include "html/preview_budget.h"

bool PreviewBudget::take(std::uint64_t size, std::string& why) {
  if (size > limits_.eachPayload) {
    why = byteCountText(size) + " is more than the preview limit of " +
          byteCountText(limits_.eachPayload) + " for one payload (--preview-limit)";
  } else if (size > limits_.wholePage - used_) {
    why = "the page's previews already hold " + byteCountText(used_) + " of their limit of " +
          byteCountText(limits_.wholePage) + " (--page-limit)";
  } else {
    used_ += size;
    ++embedded_;
    return true;
  }
  ++leftOut_;
  return false;
}

std::string byteCountText(std::uint64_t bytes) {
  constexpr std::uint64_t kKiB = 1024;
  // 0 is excluded because it divides evenly; it falls through to "0 bytes".
  if (bytes != 0 && bytes % PreviewLimits::kMiB == 0) {
    return std::to_string(bytes / PreviewLimits::kMiB) + " MiB";
  }
  if (bytes != 0 && bytes % kKiB == 0) return std::to_string(bytes / kKiB) + " KiB";
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}
