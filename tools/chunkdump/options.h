// chunkdump's command line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "html/preview_budget.h"

struct Options {
  enum class Mode { List, Json, Html, Verify, Extract, Help, Version };
  Mode mode = Mode::List;
  std::vector<std::string> files;
  std::string extractDir;  // for Extract
  bool force = false;      // Extract: replace files that exist
  bool tree = false;       // Extract: keep the folders of the record paths
  std::string pagePath;    // Html: the page's file; standard output when empty
  PreviewLimits limits;    // Html
};

// Parses the arguments (argv without the program name). Returns false on a
// usage error, with `error` saying what is wrong.
bool parseOptions(int argc, const char* const* argv, Options& options, std::string& error);

// A size in bytes as options take it: digits, then K, M or G for KiB, MiB
// or GiB, as in "16M". False for anything else or a size past 2^64 - 1.
bool parseByteCount(std::string_view text, std::uint64_t& bytes);

// What --help prints.
std::string helpText();
// The first lines of the help: what a usage error prints after its message.
const char* usageSynopsis();
