#include "extract.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/disk.h"
#include "report.h"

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
    if (exists) error = "exists; not overwritten (--force replaces it)";
    return false;
  }
  const platform::ConstBuffer payload{bytes.data(), bytes.size()};
  const bool written = disk.writeAll(*out, &payload, 1, error);
  const bool closed = out->close();
  if (written && closed) return true;
  error = "cannot write: " + (written ? std::string("the system did not take all of it") : error);
  std::error_code ignored;  // a partial file would block the next try
  fs::remove(path, ignored);
  return false;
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
                   chunkfile::Bytes file, const std::string& dir, bool replace) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (!fs::is_directory(dir, ec)) {
    reportFileError(console, dir, ec ? ec.message() : "not a folder");
    return 1;
  }
  int status = 0;
  std::size_t written = 0;
  chunkfile::RecordReader reader(file);
  for (chunkfile::Record r; reader.next(r);) {
    const fs::path target = fs::path(dir) / extractName(r.index, r.id, r.path);
    std::string error;
    if (!writeNewFile(disk, target, r.payload, replace, error)) {
      reportFileError(console, target.string(), error);
      status = 1;
      continue;
    }
    ++written;
    console.out(target.string() + ": " + std::to_string(r.payload.size()) + " bytes\n");
  }
  if (reader.failed()) {
    reportFileError(console, name, reader.error().message());
    status = 1;
  }
  console.out(std::to_string(written) + " of " + std::to_string(reader.count()) +
              " payloads written into " + dir + "\n");
  return status;
}
