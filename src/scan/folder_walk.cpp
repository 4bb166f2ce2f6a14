/*
 * Walks a folder tree depth first through platform::Disk, gathering every entry a scan may pack
 * into one vector. walkFolder starts the recursion with an empty `parts` stack, and walk pushes
 * each entry's name before handling it and pops it after, so `parts` always holds the path below
 * the root of the entry in hand. Each folder's entries are sorted by name before the loop, which
 * orders the result a folder level at a time. Links to folders and entries that are not regular
 * files are kept with a reason rather than dropped; a folder that cannot be read is reported and
 * skipped.
 */
#include "scan/folder_walk.h"

#include <algorithm>
#include <iterator>

#include "compiler/quote.h"

namespace {

#ifdef _WIN32
// On Windows either '\' or '/' already ends a folder, so joined adds no second one; the separators
// it does add are '\'.
constexpr char kSeparator = '\\';
constexpr std::string_view kSeparators = "\\/";
#else
constexpr char kSeparator = '/';
constexpr std::string_view kSeparators = "/";
#endif

bool endsWithNoCase(std::string_view text, std::string_view end) {
  if (text.size() < end.size()) return false;
  text = text.substr(text.size() - end.size());
  return std::equal(text.begin(), text.end(), end.begin(), [](char a, char b) {
    return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
  });
}

std::string joined(const std::string& folder, const std::string& name) {
  // An empty folder means the names stand alone: joined("", "a") is "a", joined("x/", "a") is
  // "x/a", joined("x", "a") is "x" then the separator then "a".
  if (folder.empty()) return name;
  if (kSeparators.find(folder.back()) != std::string_view::npos) return folder + name;
  return folder + kSeparator + name;
}

// Walks one folder, `parts` below the root, into `found`.
void walk(platform::Disk& disk, const std::string& folder, std::vector<std::string>& parts,
          Diagnostics& diagnostics, std::vector<FoundFile>& found) {
  std::string error;
  std::optional<std::vector<platform::FolderEntry>> entries = disk.listFolder(folder, error);
  if (!entries) {
    diagnostics.error("cannot read folder " + quote(folder) + ": " + error);
    return;
  }
  // std::string's < compares bytes, so "B" sorts before "a", and the order does not depend on the
  // order that listFolder returns.
  std::sort(entries->begin(), entries->end(),
            [](const platform::FolderEntry& a, const platform::FolderEntry& b) {
              return a.name < b.name;
            });
  for (const platform::FolderEntry& entry : *entries) {
    if (entry.hidden || isSkippedName(entry.name)) continue;
    const std::string path = joined(folder, entry.name);
    parts.push_back(entry.name);
    switch (entry.type) {
      case platform::FolderEntry::Type::File: found.push_back({parts, path, {}}); break;
      case platform::FolderEntry::Type::Folder:
        // A linked folder is recorded, not walked, which also keeps a link cycle from recursing
        // without end.
        if (entry.link) {
          found.push_back({parts, path, "it is a link to a folder, which a scan does not follow"});
        } else {
          walk(disk, path, parts, diagnostics, found);
        }
        break;
      case platform::FolderEntry::Type::Other:
        found.push_back({parts, path,
                         entry.link ? "it is no regular file (a link that leads to none)"
                                    : "it is no regular file"});
        break;
    }
    // Reached after every case, the recursion included, so `parts` is left as this entry found it.
    parts.pop_back();
  }
}

}  // namespace

bool isSkippedName(std::string_view name) {
  if (name.empty() || name.front() == '.' || name.back() == '~') return true;
  if (name.size() >= 2 && name.front() == '#' && name.back() == '#') return true;
  constexpr std::string_view kBackups[] = {".bak", ".orig", ".swp", ".swo"};
  return std::any_of(std::begin(kBackups), std::end(kBackups),
                     [&](std::string_view backup) { return endsWithNoCase(name, backup); });
}

std::vector<FoundFile> walkFolder(platform::Disk& disk, const std::string& folder,
                                  Diagnostics& diagnostics) {
  std::vector<FoundFile> found;
  std::vector<std::string> parts;
  walk(disk, folder, parts, diagnostics, found);
  return found;
}
