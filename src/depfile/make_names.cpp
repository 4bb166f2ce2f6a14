#include "depfile/make_names.h"

#include <optional>
#include <vector>

namespace {

// Whether the byte `c` is in the class written between '[' and ']' (the
// brackets left out): ranges, '!' or '^' first to negate.
bool inClass(std::string_view members, unsigned char c) {
  const bool negated = !members.empty() && (members[0] == '!' || members[0] == '^');
  if (negated) members.remove_prefix(1);
  bool found = false;
  for (std::size_t i = 0; i < members.size(); ++i) {
    const auto first = static_cast<unsigned char>(members[i]);
    if (i + 2 < members.size() && members[i + 1] == '-') {
      found = found || (c >= first && c <= static_cast<unsigned char>(members[i + 2]));
      i += 2;
    } else {
      found = found || c == first;
    }
  }
  return found != negated;
}

// Whether `name` matches the wildcard `pattern` as make's glob takes it,
// for the patterns written here: '[...]' classes (one left open is a plain
// '['), every other byte plain. A '.' that starts a name matches only a '.'
// written so.
bool wildcardMatches(std::string_view pattern, std::string_view name) {
  if (!name.empty() && name[0] == '.' && (pattern.empty() || pattern[0] != '.')) return false;
  std::size_t n = 0;
  for (std::size_t p = 0; p < pattern.size(); ++n) {
    if (n == name.size()) return false;
    const auto c = static_cast<unsigned char>(name[n]);
    const std::size_t close = pattern[p] == '[' ? pattern.find(']', p + 2) : std::string_view::npos;
    if (close == std::string_view::npos) {
      if (static_cast<unsigned char>(pattern[p++]) != c) return false;
    } else {
      if (!inClass(pattern.substr(p + 1, close - p - 1), c)) return false;
      p = close + 1;
    }
  }
  return n == name.size();
}

// Every existing path that `parts` from `index` on match under `folder`,
// until one other than `self` is found.
bool findOther(platform::Disk& disk, const std::vector<std::string_view>& parts, std::size_t index,
               const std::string& folder, std::string_view self) {
  if (index == parts.size()) return folder != self && disk.identify(folder).known;
  const std::string_view part = parts[index];
  const auto under = [&folder](std::string_view name) {
    return folder.ends_with('/') ? folder + std::string(name) : folder + '/' + std::string(name);
  };
  if (part.find('[') == std::string_view::npos) {
    return findOther(disk, parts, index + 1, under(part), self);
  }
  std::string error;
  const std::optional<std::vector<std::string>> names =
      platform::namesInFolder(disk, folder, error);
  if (!names) return false;
  for (const std::string& name : *names) {
    if (wildcardMatches(part, name) && findOther(disk, parts, index + 1, under(name), self))
      return true;
  }
  return false;
}

}  // namespace

bool matchesOtherFiles(platform::Disk& disk, std::string_view path) {
  if (path.find('[') == std::string_view::npos) return false;
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t end = path.find('/', start);
    parts.push_back(path.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  // "/x" (POSIX) starts at the root, "C:/x" (Windows) at the drive's.
  const std::string root = std::string(parts.front()) + "/";
  parts.erase(parts.begin());
  return findOther(disk, parts, 0, root, path);
}

std::string whyLeftOut(std::string_view path) {
  if (path.find_first_of("\t\r\n*?") != std::string_view::npos) {
    return "make and ninja cannot read a name with a TAB, a line break, '*' or '?' alike";
  }
  if (path.find('[') == std::string_view::npos) {
    return "make would take the chunk file's name, with its '%', for a pattern";
  }
  return "make would take its '[...]' for a wildcard, which matches other files here";
}
