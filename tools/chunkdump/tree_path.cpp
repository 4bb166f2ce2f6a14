/*
 * Turns a record's path into folder and file names for extraction and gives out each name once.
 * treeParts splits the path, refuses any that could leave the target folder, and rewrites each
 * part byte by byte into a plain name; TreeNames::claim then numbers the file name until neither a
 * file nor a folder given out before matches it in lower case, and records the file and every
 * folder above it. claim reads the last part, so its parts must not be empty, as those from
 * treeParts never are.
 */
#include "tree_path.h"

#include <algorithm>
#include <array>

namespace {

// ASCII only: each byte of a multi-byte UTF-8 character becomes its own '_', so "é" gives "__".
bool isSafeByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
         c == '-' || c == '_' || c == '.';
}

char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lowered(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), lower);
  return out;
}

// CON, PRN, AUX, NUL, COM1-9 and LPT1-9, alone or before an extension.
bool isDeviceName(std::string_view name) {
  // The stem runs to the first dot and is lowered: "Nul.txt" and "con.tar.gz" are device names,
  // "com0" and "console" are not.
  const std::string stem = lowered(name.substr(0, name.find('.')));
  constexpr std::array<std::string_view, 4> kDevices = {"con", "prn", "aux", "nul"};
  if (std::find(kDevices.begin(), kDevices.end(), stem) != kDevices.end()) return true;
  return stem.size() == 4 && (stem.starts_with("com") || stem.starts_with("lpt")) &&
         stem[3] >= '1' && stem[3] <= '9';
}

std::string safePart(std::string_view part) {
  std::string name;
  for (char c : part) name.push_back(isSafeByte(c) ? c : '_');
  // The part is never empty here, since treeParts skips empty parts; "a." becomes "a_".
  if (name.back() == '.' || name.back() == ' ') name.back() = '_';
  // Checked after the rewrite, so "aux" becomes "_aux".
  if (isDeviceName(name)) name.insert(0, "_");
  return name;
}

bool hasDriveLetter(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z'));
}

std::string joined(const std::vector<std::string>& parts) {
  std::string path;
  for (const std::string& part : parts) path += (path.empty() ? "" : "/") + lowered(part);
  return path;
}

}  // namespace

std::optional<std::vector<std::string>> treeParts(std::string_view path) {
  // A leading separator makes the path absolute, and "C:" counts as a drive even without a
  // separator after it.
  if (path.empty() || path.front() == '\\' || path.front() == '/' || hasDriveLetter(path)) {
    return std::nullopt;
  }
  std::vector<std::string> parts;
  while (!path.empty()) {
    const std::size_t end = path.find_first_of("\\/");
    const std::string_view part = path.substr(0, end);
    path = end == std::string_view::npos ? std::string_view() : path.substr(end + 1);
    // ".." anywhere refuses the whole path, "a/../b" too, instead of being resolved.
    if (part == "..") return std::nullopt;
    // "a//b" gives "a", "b", and "./a" gives "a".
    if (part.empty() || part == ".") continue;
    parts.push_back(safePart(part));
  }
  // A path of only separators and dots, as "./", leaves no parts.
  if (parts.empty()) return std::nullopt;
  return parts;
}

bool TreeNames::taken(const std::vector<std::string>& parts) const {
  const std::string path = joined(parts);
  return files_.contains(path) || folders_.contains(path);
}

std::vector<std::string> TreeNames::claim(std::vector<std::string> parts) {
  const std::string name = parts.back();
  // "hero.bmp" numbers as "hero-2.bmp"; ".hidden" and "noext" take the
  // number at their end.
  const std::size_t dot = name.rfind('.');
  // "hero.bmp" cuts at 4, giving "hero-2.bmp"; ".hidden" has its dot at 0 and so becomes
  // ".hidden-2", as "noext" becomes "noext-2".
  const std::size_t cut = dot == std::string::npos || dot == 0 ? name.size() : dot;
  // Numbers from 2 up until the path is free; a free path keeps its name.
  for (unsigned n = 2; taken(parts); ++n) {
    parts.back() = name.substr(0, cut) + "-" + std::to_string(n) + name.substr(cut);
  }
  files_.insert(joined(parts));
  for (std::size_t n = 1; n < parts.size(); ++n) {
    // Every folder on the way is recorded: "a", "b", "c.bmp" adds "a" and "a/b", so a later file
    // with either path is numbered.
    folders_.insert(joined({parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(n)}));
  }
  return parts;
}
