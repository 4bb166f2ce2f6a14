/*
 * Builds the hints added to a source's open error. spellingOnDisk walks the path part by part. It
 * lists each folder, starting from sourceDir_, and swaps each part for the single name there that
 * matches it ignoring ASCII case. about() offers that spelling first; otherwise, at most once per
 * instance, it notes that the path exists beside the script.
 */
#include "output/source_hints.h"

#include <string_view>
#include <vector>

#include "compiler/quote.h"
#include "platform/file.h"

namespace {

bool equalIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Only ASCII A to Z fold, by adding 32; every other byte, UTF-8 included, must match exactly.
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

// Whether a path as the script writes it is taken as it is, whatever folder
// relative paths are taken from.
bool isRooted(const char* path) {
  // A path that comes out the same under folder "x" as under no folder ignores the folder, so it
  // counts as rooted.
  return platform::pathUnder("x", path) == platform::pathUnder("", path);
}

// `part` if `names` holds it, else the one name that matches it ignoring
// letter case; none when there are several such names, or none.
std::optional<std::string> spellingIn(const std::vector<std::string>& names,
                                      const std::string& part) {
  const std::string* match = nullptr;
  std::size_t matches = 0;
  for (const std::string& name : names) {
    // An exact name wins at once, even when other names also match ignoring case.
    if (name == part) return part;
    if (equalIgnoringAsciiCase(name, part)) {
      match = &name;
      ++matches;
    }
  }
  // Two case-insensitive matches, such as "Data" and "DATA" for "data", are ambiguous, so no hint
  // is given.
  if (matches != 1) return std::nullopt;
  return *match;
}

}  // namespace

std::optional<std::string> SourceHints::spellingOnDisk(const char* path) {
  if (isRooted(path)) return std::nullopt;
  std::string folder = sourceDir_;
  std::string spelt;
  bool changed = false;
  const std::string_view whole = path;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = whole.find('\\', start);
    std::string part(whole.substr(start, end == std::string_view::npos ? end : end - start));
    // Empty, "." and ".." parts are kept as written and never looked up.
    if (!part.empty() && part != "." && part != "..") {
      std::string error;
      const std::optional<std::vector<std::string>> names =
          platform::namesInFolder(disk_, folder, error);
      if (!names) return std::nullopt;
      std::optional<std::string> onDisk = spellingIn(*names, part);
      if (!onDisk) return std::nullopt;
      changed = changed || *onDisk != part;
      part = std::move(*onDisk);
    }
    // The next folder is built from the disk's spelling, so deeper parts are listed where the
    // corrected path leads.
    folder = platform::pathUnder(folder, part.c_str());
    spelt += part;
    if (end == std::string_view::npos) break;
    spelt.push_back('\\');
    start = end + 1;
  }
  // Every part was already spelt as on disk, so the failure is not one of letter case.
  if (!changed) return std::nullopt;
  return spelt;
}

std::string SourceHints::about(const char* path) {
  if (const std::optional<std::string> spelt = spellingOnDisk(path)) {
    return "; did you mean " + quote(*spelt) + "?";
  }
  const std::string scriptFolder = platform::folderPart(scriptPath_);
  // The beside-script hint is given once, and only when paths come from the current folder, the
  // script has a folder and the path is relative.
  if (toldBesideScript_ || !sourceDir_.empty() || scriptFolder.empty() || isRooted(path)) return {};
  if (!disk_.identify(platform::pathUnder(scriptFolder, path)).known) return {};
  toldBesideScript_ = true;
  return "; it is beside the script, but paths are taken from the current folder; --sourcedir DIR "
         "takes them from DIR";
}
