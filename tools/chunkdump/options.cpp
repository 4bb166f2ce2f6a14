#include "options.h"

#include <string_view>

namespace {

const char* modeOption(Options::Mode mode) {
  switch (mode) {
    case Options::Mode::Json: return "--json";
    case Options::Mode::Verify: return "--verify";
    case Options::Mode::Extract: return "--extract";
    default: return "";
  }
}

bool setMode(Options& options, Options::Mode mode, std::string& error) {
  if (options.mode != Options::Mode::List && options.mode != mode) {
    error = std::string(modeOption(options.mode)) + " and " + modeOption(mode) +
            " cannot be used together";
    return false;
  }
  options.mode = mode;
  return true;
}

}  // namespace

// NOLINTNEXTLINE(readability-function-cognitive-complexity): one flat branch per option
bool parseOptions(int argc, const char* const* argv, Options& options, std::string& error) {
  options = Options{};
  bool help = false;
  bool version = false;
  bool optionsEnded = false;
  for (int i = 0; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      options.files.emplace_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--help" || arg == "-h") {
      help = true;
    } else if (arg == "--version") {
      version = true;
    } else if (arg == "--json") {
      if (!setMode(options, Options::Mode::Json, error)) return false;
    } else if (arg == "--verify") {
      if (!setMode(options, Options::Mode::Verify, error)) return false;
    } else if (arg == "--force") {
      options.force = true;
    } else if (arg == "--extract" || arg.starts_with("--extract=")) {
      if (!setMode(options, Options::Mode::Extract, error)) return false;
      if (arg != "--extract") {
        options.extractDir = arg.substr(std::string_view("--extract=").size());
      } else if (i + 1 < argc) {
        options.extractDir = argv[++i];
      } else {
        error = "--extract needs a folder";
        return false;
      }
      if (options.extractDir.empty()) {
        error = "--extract needs a folder";
        return false;
      }
    } else {
      error = "unknown option '" + std::string(arg) + "'";
      return false;
    }
  }
  // --help and --version answer whatever else the line says.
  if (help || version) {
    options.mode = help ? Options::Mode::Help : Options::Mode::Version;
    return true;
  }
  if (options.force && options.mode != Options::Mode::Extract) {
    error = "--force only goes with --extract";
    return false;
  }
  if (options.files.empty()) {
    error =
        options.mode == Options::Mode::Verify ? "no chunk file to verify" : "no chunk file given";
    return false;
  }
  if (options.mode != Options::Mode::Verify && options.files.size() > 1) {
    error = "one chunk file at a time (only --verify takes several)";
    return false;
  }
  return true;
}

const char* usageSynopsis() {
  return "usage: chunkdump [--json] FILE\n"
         "       chunkdump --verify FILE...\n"
         "       chunkdump --extract DIR [--force] FILE\n";
}

std::string helpText() {
  return std::string(usageSynopsis()) +
         "\n"
         "Shows what a chunk file holds, checks it, or unpacks it.\n"
         "\n"
         "  (no option)    list the records: index, offset, kind, payload size, id,\n"
         "                 path and properties, one line each, then a summary\n"
         "  --json         the same as one JSON object; a text that is not UTF-8\n"
         "                 has \\ufffd for each stray byte, and its bytes in hex\n"
         "                 beside it (idHex, pathHex, fileHex)\n"
         "  --verify       check that every FILE is a well-formed chunk file\n"
         "  --extract DIR  write each payload into DIR (created if missing) as\n"
         "                 INDEX-ID.EXT, made safe as a file name\n"
         "  --force        with --extract: replace files that exist\n"
         "  --help         show this text and exit\n"
         "  --version      show the version and exit\n"
         "\n"
         "Exit status: 0 when all went well, 1 when a file is malformed or cannot\n"
         "be read or written, 2 for a usage error.\n";
}
