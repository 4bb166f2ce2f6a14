// A Console for tests and fuzzers: keeps everything in memory, each stream on
// its own and both merged in order.
#pragma once

#include <string>
#include <string_view>

#include "console/console.h"

class CapturingConsole final : public Console {
 public:
  void out(std::string_view text) override {
    stdoutText.append(text);
    merged.append(text);
  }
  void err(std::string_view text) override {
    stderrText.append(text);
    merged.append(text);
  }

  std::string stdoutText;
  std::string stderrText;
  std::string merged;
};
