// chunkdump's command line.
#pragma once

#include <string>
#include <vector>

struct Options {
  enum class Mode { List, Json, Verify, Extract, Help, Version };
  Mode mode = Mode::List;
  std::vector<std::string> files;
  std::string extractDir;  // for Extract
  bool force = false;      // Extract: replace files that exist
};

// Parses the arguments (argv without the program name). Returns false on a
// usage error, with `error` saying what is wrong.
bool parseOptions(int argc, const char* const* argv, Options& options, std::string& error);

// What --help prints.
std::string helpText();
// The first lines of the help: what a usage error prints after its message.
const char* usageSynopsis();
