// What the disk does the same way on every system.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>
#include <system_error>

#include "platform/disk.h"

namespace platform {

// Reads a script of unknown size from a stream. The buffer grows from 64 KiB and doubles up to
// kMostStreamedScript, and it always keeps one extra byte for the closing NUL.
std::optional<FileBytes> readScriptStream(Disk& disk, const File& file, std::string& error) {
  FileBytes read;
  std::size_t capacity = 0;
  for (;;) {
    if (read.size == capacity) {
      // A script that ends exactly at the cap is refused too, because this check comes before the
      // read that would see its end.
      if (capacity == kMostStreamedScript) {
        error = "the script is not a regular file and holds more than " +
                std::to_string(kMostStreamedScript / (std::size_t{1024} * 1024)) + " MiB";
        return std::nullopt;
      }
      constexpr std::size_t kFirstPiece = std::size_t{64} * 1024;
      // Capacities run 64 KiB, 128 KiB, 256 KiB and so on, with the last step clipped to the cap.
      const std::size_t larger = std::min(std::max(capacity * 2, kFirstPiece), kMostStreamedScript);
      std::unique_ptr<char[]> grown(new (std::nothrow) char[larger + 1]);
      if (!grown) {
        error = "not enough memory for the script";
        return std::nullopt;
      }
      if (read.size != 0) std::memcpy(grown.get(), read.bytes.get(), read.size);
      read.bytes = std::move(grown);
      capacity = larger;
    }
    char* piece = read.bytes.get() + read.size;
    const std::optional<std::size_t> got = disk.readSome(file, piece, capacity - read.size, error);
    if (!got) return std::nullopt;
    if (*got == 0) break;
    // The text ends at its first NUL: nothing after it is read, so a device
    // that never ends (/dev/zero) ends the script at once. The NUL stays,
    // for the reader to say where the text ended.
    const void* nul = std::memchr(piece, '\0', *got);
    if (nul != nullptr) {
      // The count includes the NUL itself: after reading "ab" then NUL, the size grows by 3.
      read.size += static_cast<std::size_t>(static_cast<const char*>(nul) - piece) + 1;
      break;
    }
    read.size += *got;
  }
  if (!read.bytes) read.bytes.reset(new (std::nothrow) char[1]);
  if (!read.bytes) {
    error = "not enough memory for the script";
    return std::nullopt;
  }
  read.bytes[read.size] = '\0';
  return read;
}

std::optional<FileBytes> readSizedFile(Disk& disk, const File& file, std::uint64_t size,
                                       std::string& error) {
  // The size must leave room for the terminator byte within a size_t, so a file of SIZE_MAX bytes
  // or more reports EFBIG.
  if (size >= SIZE_MAX) {
    error = std::generic_category().message(EFBIG);
    return std::nullopt;
  }
  FileBytes read;
  read.bytes.reset(new (std::nothrow) char[static_cast<std::size_t>(size) + 1]);
  if (!read.bytes) {
    error = std::generic_category().message(ENOMEM);
    return std::nullopt;
  }
  const auto capacity = static_cast<std::size_t>(size);
  while (read.size < capacity) {
    const std::optional<std::size_t> got =
        disk.readSome(file, read.bytes.get() + read.size, capacity - read.size, error);
    if (!got) return std::nullopt;
    // A file that shrank after its size was taken stops early, and the result holds only what was
    // read.
    if (*got == 0) break;
    read.size += *got;
  }
  read.bytes[read.size] = '\0';
  return read;
}

// Compares the current contents first, so an unchanged file is not rewritten. A file that cannot
// be read is simply rewritten, and its read error is dropped.
bool replaceWithTextIfChanged(Disk& disk, const std::string& path, const std::string& text,
                              bool& written, std::string& error) {
  written = false;
  std::string unread;
  const std::optional<FileBytes> old = disk.readRegularFile(path, unread);
  if (old && std::string_view(old->bytes.get(), old->size) == text) return true;
  if (!disk.replaceWithText(path, text, error)) return false;
  written = true;
  return true;
}

std::optional<std::vector<std::string>> namesInFolder(Disk& disk, const std::string& path,
                                                      std::string& error) {
  std::optional<std::vector<FolderEntry>> entries =
      disk.listFolder(path.empty() ? "." : path, error);
  if (!entries) return std::nullopt;
  std::vector<std::string> names;
  names.reserve(entries->size());
  for (FolderEntry& entry : *entries) names.push_back(std::move(entry.name));
  return names;
}

}  // namespace platform
