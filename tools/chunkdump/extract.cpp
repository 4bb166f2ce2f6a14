#include "extract.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/disk.h"
#include "report.h"
#include "tree_path.h"

namespace fs = std::filesystem;

namespace {

bool isAsciiAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isSafeNameByte(char c) {
  return isAsciiAlnum(c) || c == '-' || c == '_' || c == '.';
}

// The extension of the path's last part (after '\' or '/'), when it is a
// short run of letters and digits; otherwise "".
std::string_view extensionOf(std::string_view path) {
  const std::size_t slash = path.find_last_of("\\/");
  const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = last.rfind('.');
  if (dot == std::string_view::npos) return {};
  const std::string_view extension = last.substr(dot + 1);
  constexpr std::size_t kLongestExtension = 8;
  if (extension.empty() || extension.size() > kLongestExtension) return {};
  for (char c : extension) {
    if (!isAsciiAlnum(c)) return {};
  }
  return extension;
}

// Writes `bytes` into the new file `out` at `path`, and closes it. A partial
// file is removed: it would block the next try.
bool fill(platform::Disk& disk, platform::File& out, const fs::path& path, chunkfile::Bytes bytes,
          std::string& error) {
  const platform::ConstBuffer payload{bytes.data(), bytes.size()};
  const bool written = disk.writeAll(out, &payload, 1, error);
  const bool closed = out.close();
  if (written && closed) return true;
  error = "cannot write: " + (written ? std::string("the system did not take all of it") : error);
  std::error_code ignored;
  fs::remove(path, ignored);
  return false;
}

// Why a file that exists was left alone: without --force, by request; with
// it, because something took the name again between its removal and the
// file's creation (a link planted there, say), which is never followed.
const char* existsMessage(bool replace) {
  return replace ? "exists again after it was removed; not overwritten"
                 : "exists; not overwritten (--force replaces it)";
}

// Creates `path` (which must not exist, unless `replace`) holding `bytes`.
// Exclusive creation also refuses a symbolic link planted under that name.
bool writeNewFile(platform::Disk& disk, const fs::path& path, chunkfile::Bytes bytes, bool replace,
                  std::string& error) {
  if (replace) {
    std::error_code ignored;  // what cannot be removed makes the creation fail below
    fs::remove(path, ignored);
  }
  bool exists = false;
  std::optional<platform::File> out = disk.createNewFile(path.string(), exists, error);
  if (!out) {
    if (exists) error = existsMessage(replace);
    return false;
  }
  return fill(disk, *out, path, bytes, error);
}

// Creates the file `parts` names below `dir`, with its folders, holding
// `bytes`; no link on the way is followed.
bool writeNewFileBelow(platform::Disk& disk, const std::string& dir,
                       const std::vector<std::string>& parts, const fs::path& path,
                       chunkfile::Bytes bytes, bool replace, std::string& error) {
  bool exists = false;
  std::optional<platform::File> out = disk.createFileBelow(dir, parts, replace, exists, error);
  if (!out) {
    if (exists) error = existsMessage(replace);
    return false;
  }
  return fill(disk, *out, path, bytes, error);
}

// Where --extract --tree writes a record: the folders of its path, or when
// the path cannot be kept, its flat name at the top, said in `note`.
std::vector<std::string> treeTarget(const chunkfile::Record& r, TreeNames& names,
                                    std::string& note) {
  if (std::optional<std::vector<std::string>> parts = treeParts(r.path)) {
    return names.claim(std::move(*parts));
  }
  note = r.path.empty() ? " (no path: named by its index)"
                        : " (its path leaves the folder: named by its index)";
  return names.claim({extractName(r.index, r.id, r.path)});
}

}  // namespace

std::string extractName(std::size_t index, std::string_view id, std::string_view path) {
  char number[24];
  (void)std::snprintf(number, sizeof number, "%04zu", index);  // 20 digits at most
  std::string name = number;
  if (!id.empty()) {
    name.push_back('-');
    for (char c : id) name.push_back(isSafeNameByte(c) ? c : '_');
  }
  const std::string_view extension = extensionOf(path);
  if (!extension.empty()) {
    name.push_back('.');
    name.append(extension);
  } else if (name.back() == '.') {
    name.back() = '_';  // Windows drops a trailing dot
  }
  return name;
}

int extractRecords(platform::Disk& disk, Console& console, std::string_view name,
                   chunkfile::Bytes file, const ExtractSettings& settings) {
  const std::string& dir = settings.dir;
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (!fs::is_directory(dir, ec)) {
    reportFileError(console, dir, ec ? ec.message() : "not a folder");
    return 1;
  }
  int status = 0;
  std::size_t written = 0;
  TreeNames names;
  chunkfile::RecordReader reader(file);
  for (chunkfile::Record r; reader.next(r);) {
    std::string error;
    std::string note;
    fs::path target = dir;
    bool done = false;
    if (settings.tree) {
      const std::vector<std::string> parts = treeTarget(r, names, note);
      for (const std::string& part : parts) target /= part;
      done = writeNewFileBelow(disk, dir, parts, target, r.payload, settings.replace, error);
    } else {
      target /= extractName(r.index, r.id, r.path);
      done = writeNewFile(disk, target, r.payload, settings.replace, error);
    }
    if (!done) {
      reportFileError(console, target.string(), error);
      status = 1;
      continue;
    }
    ++written;
    console.out(target.string() + ": " + std::to_string(r.payload.size()) + " bytes" + note + "\n");
  }
  if (reader.failed()) {
    reportFileError(console, name, reader.error().message());
    status = 1;
  }
  console.out(std::to_string(written) + " of " + std::to_string(reader.count()) +
              " payloads written into " + dir + "\n");
  return status;
}
