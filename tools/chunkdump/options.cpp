/*
 * Turns chunkdump's arguments into an Options value, or an error message. parseOptions reads the
 * arguments left to right, setting at most one mode and collecting file names, and only after the
 * loop checks how they combine: --help or --version outweigh those checks, --force and --tree need
 * --extract, -o and the limits need --html, and only --verify takes several files. Each rejection
 * fills `error` and returns false at once. parseByteCount reads the limits' sizes with checks
 * against overflow; usageSynopsis and helpText give what a usage error and --help print.
 */
#include "options.h"

#include <limits>
#include <string_view>

namespace {

// Only modes that have an option reach this through setMode; the others give an empty name.
const char* modeOption(Options::Mode mode) {
  switch (mode) {
    case Options::Mode::Json: return "--json";
    case Options::Mode::Html: return "--html";
    case Options::Mode::Verify: return "--verify";
    case Options::Mode::Extract: return "--extract";
    default: return "";
  }
}

bool setMode(Options& options, Options::Mode mode, std::string& error) {
  // The same mode twice is allowed; "--json --html" gives "--json and --html cannot be used
  // together".
  if (options.mode != Options::Mode::List && options.mode != mode) {
    error = std::string(modeOption(options.mode)) + " and " + modeOption(mode) +
            " cannot be used together";
    return false;
  }
  options.mode = mode;
  return true;
}

// Whether `arg` is the option `name`, which takes a value: the next
// argument, or for a long option also what follows "NAME=". The value is
// empty when there is none.
bool isOptionWithValue(std::string_view arg, std::string_view name, int argc,
                       const char* const* argv, int& i, std::string& value) {
  // Cleared first so that an empty value always means none was given.
  value.clear();
  if (arg == name) {
    // "-o" as the last argument still counts as the option, with an empty value, so the caller
    // reports the missing value instead of an unknown option; otherwise i moves past the value.
    if (i + 1 < argc) value = argv[++i];
    return true;
  }
  // Only a long option takes "NAME=value": "--page-limit=64M" gives "64M", while "--page-limitX"
  // is not this option and ends as unknown.
  if (!name.starts_with("--") || !arg.starts_with(name) || arg.size() == name.size() ||
      arg[name.size()] != '=') {
    return false;
  }
  value = arg.substr(name.size() + 1);
  return true;
}

bool setLimit(std::string_view name, const std::string& text, std::uint64_t& limit,
              std::string& error) {
  // An empty text also fails here, and the message then quotes nothing.
  if (parseByteCount(text, limit)) return true;
  error = std::string(name) + " needs a size in bytes, as in 16M (K, M, G: KiB, MiB, GiB)";
  if (!text.empty()) error += ", not '" + text + "'";
  return false;
}

}  // namespace

// For "16M", 'M' is at 1 in "KMG", so the unit is 1 << 20 and the digits 16 give 16777216 bytes.
bool parseByteCount(std::string_view text, std::uint64_t& bytes) {
  std::uint64_t unit = 1;
  if (!text.empty()) {
    const std::string_view units = "KMG";
    const std::size_t power = units.find(text.back());
    if (power != std::string_view::npos) {
      // Powers 0, 1 and 2 shift by 10, 20 and 30.
      unit = std::uint64_t{1} << (10 * (power + 1));
      text.remove_suffix(1);
    }
  }
  // A unit alone ("M") or no text at all is refused.
  if (text.empty()) return false;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // n * 10 + digit stays within 2^64 - 1 exactly when n <= (kMax - digit) / 10, so the check
    // comes before the multiplication; "18446744073709551616" fails on its last digit.
    if (n > (kMax - digit) / 10) return false;
    n = n * 10 + digit;
  }
  // (2^64 - 1) / 2^30 is 17179869183, so "17179869183G" passes and "17179869184G" is refused.
  if (n > kMax / unit) return false;
  bytes = n * unit;
  return true;
}

// NOLINTNEXTLINE(readability-function-cognitive-complexity): one flat branch per option
bool parseOptions(int argc, const char* const* argv, Options& options, std::string& error) {
  // Reset so that nothing from an earlier parse carries over.
  options = Options{};
  bool help = false;
  bool version = false;
  bool optionsEnded = false;
  bool htmlOnly = false;  // an option that only goes with --html was given
  for (int i = 0; i < argc; ++i) {
    const std::string_view arg = argv[i];
    std::string value;
    // "-" alone and anything not starting with '-' are files, and after "--" every argument is
    // one, "--json" too.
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
    } else if (arg == "--html") {
      if (!setMode(options, Options::Mode::Html, error)) return false;
    } else if (isOptionWithValue(arg, "-o", argc, argv, i, value)) {
      if (value.empty()) {
        error = "-o needs a file name for the page";
        return false;
      }
      options.pagePath = value;
      // Checked after the loop, since --html may come after -o.
      htmlOnly = true;
    } else if (isOptionWithValue(arg, "--preview-limit", argc, argv, i, value)) {
      if (!setLimit("--preview-limit", value, options.limits.eachPayload, error)) return false;
      htmlOnly = true;
    } else if (isOptionWithValue(arg, "--page-limit", argc, argv, i, value)) {
      if (!setLimit("--page-limit", value, options.limits.wholePage, error)) return false;
      htmlOnly = true;
    } else if (arg == "--verify") {
      if (!setMode(options, Options::Mode::Verify, error)) return false;
    } else if (arg == "--force") {
      options.force = true;
    } else if (arg == "--tree") {
      options.tree = true;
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
  // With both options the message names --force.
  if ((options.force || options.tree) && options.mode != Options::Mode::Extract) {
    error = options.force ? "--force only goes with --extract" : "--tree only goes with --extract";
    return false;
  }
  if (htmlOnly && options.mode != Options::Mode::Html) {
    error = "-o, --preview-limit and --page-limit only go with --html";
    return false;
  }
  // Checked last, so a misplaced option is reported before a missing file.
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
         "       chunkdump --html [-o PAGE] [--preview-limit SIZE] [--page-limit SIZE] FILE\n"
         "       chunkdump --verify FILE...\n"
         "       chunkdump --extract DIR [--tree] [--force] FILE\n";
}

// Starts with the synopsis, the same lines a usage error prints.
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
         "  --html         one self-contained HTML page on standard output: the\n"
         "                 records as cards, pictures drawn with their colour key,\n"
         "                 opacity and blend, sounds playable at their volume\n"
         "  -o PAGE        with --html: write the page into the file PAGE\n"
         "  --preview-limit SIZE\n"
         "                 with --html: embed no payload larger than SIZE (default\n"
         "                 16M; K, M and G stand for KiB, MiB and GiB)\n"
         "  --page-limit SIZE\n"
         "                 with --html: embed at most SIZE of payloads in all\n"
         "                 (default 64M)\n"
         "  --verify       check that every FILE is a well-formed chunk file\n"
         "  --extract DIR  write each payload into DIR (created if missing) as\n"
         "                 INDEX-ID.EXT, made safe as a file name\n"
         "  --tree         with --extract: keep the folders of the record paths\n"
         "                 (sprites\\hero.bmp as DIR/sprites/hero.bmp), each name\n"
         "                 made safe, duplicates numbered (hero-2.bmp)\n"
         "  --force        with --extract: replace files that exist\n"
         "  --help         show this text and exit\n"
         "  --version      show the version and exit\n"
         "\n"
         "Exit status: 0 when all went well, 1 when a file is malformed or cannot\n"
         "be read or written, 2 for a usage error.\n";
}
