// Where chunkc's output goes: messages to standard output, diagnostics to
// standard error. Tests capture it through their own Console.
#pragma once

#include <string>
#include <string_view>

class Console {
 public:
  virtual ~Console() = default;
  // A message for standard output, written as it is.
  virtual void out(std::string_view text) = 0;
  // A diagnostic line for standard error. Standard output is flushed first,
  // so that both keep the run's order when they share one pipe.
  virtual void err(std::string_view text) = 0;
};

// The process's standard output and standard error.
class StandardConsole final : public Console {
 public:
  void out(std::string_view text) override;
  void err(std::string_view text) override;
};

// Keeps everything in memory: each stream on its own and both merged in order.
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
