// Where chunkdump --extract --tree puts a record: the folders and the file
// name of its path, made safe. A record's path comes from an untrusted file.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// The parts of a record path (`sprites\hero.bmp`: "sprites", "hero.bmp"),
// split at '\' and '/'. Empty parts and "." are dropped. Every byte but
// ASCII letters, digits, ' ', '-', '_' and '.' becomes '_', a trailing dot
// or space too (Windows drops them), and a name Windows keeps for a device
// (CON, nul.txt) gets a '_' in front, so that each part is one plain name
// on every system. No parts when the path cannot stay inside the folder:
// empty, absolute (a leading separator), with a drive letter, or with "..".
std::optional<std::vector<std::string>> treeParts(std::string_view path);

// Gives out the tree's file paths, each once: a path given out before, or
// that a folder given out before has (letter case aside, as Windows and
// macOS compare names), gets a number before its extension, as in
// "hero-2.bmp", then "hero-3.bmp".
class TreeNames {
 public:
  std::vector<std::string> claim(std::vector<std::string> parts);

 private:
  bool taken(const std::vector<std::string>& parts) const;
  // In lower case, parts joined with '/'.
  std::set<std::string> files_;
  std::set<std::string> folders_;
};
