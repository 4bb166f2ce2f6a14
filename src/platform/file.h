// The file layer: the few file operations chunkc and chunkdump need, behind
// one interface with one implementation file per platform.
//
// Paths "as the script writes them" use the backslash as the directory
// separator; each platform maps them to its own form when it opens them.
// Every function returns false on failure and fills `error` with the reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// An open file, closed when it goes out of scope.
class File {
 public:
#ifdef _WIN32
  using Native = void*;
  static inline Native const kInvalid = reinterpret_cast<Native>(static_cast<std::intptr_t>(-1));
#else
  using Native = int;
  static constexpr Native kInvalid = -1;
#endif

  File() = default;
  explicit File(Native native) : native_(native) {}
  ~File() {
    close();
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&& other) noexcept : native_(other.native_) {
    other.native_ = kInvalid;
  }
  File& operator=(File&& other) noexcept {
    if (this != &other) {
      close();
      native_ = other.native_;
      other.native_ = kInvalid;
    }
    return *this;
  }

  bool isOpen() const {
    return native_ != kInvalid;
  }
  Native native() const {
    return native_;
  }
  // Closes the file; reports whether the system took all its data.
  bool close();

 private:
  Native native_ = kInvalid;
};

struct ConstBuffer {
  const void* data;
  std::size_t size;
};

// A path as the script writes it, in the form this platform opens it: the
// name that openSource and createOutput really use.
std::string nativePath(const char* scriptPath);

// Reads the whole script file at `path` (taken as it is) into one allocation
// of size + 1 bytes whose last byte is NUL.
bool readWholeFile(const char* path, std::unique_ptr<char[]>& text, std::size_t& size,
                   std::string& error);

// Which file an open file is, to tell two opens of one file apart from two
// files. `known` is false where it could not be learnt.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t node = 0;
  bool known = false;
};

// Opens an existing source file for reading and gives its size. Refuses
// what is not a regular file, and the file that `busy` names (the chunk
// file being written). Never blocks, whatever the path names.
bool openSource(const char* scriptPath, const FileIdentity& busy, File& file, std::uint64_t& size,
                std::string& error);

// Opens the file for writing, creating it when it does not exist, and cuts
// it to zero bytes. `identity` tells which file it is.
bool createOutput(const char* scriptPath, File& file, FileIdentity& identity, std::string& error);

// Creates a new file at `path` (taken as it is) for writing. Fails, setting
// `exists`, when anything has that name already, even a link.
bool createNewFile(const char* path, File& file, bool& exists, std::string& error);

// Reads up to `capacity` bytes; `got` is 0 only at the end of the file.
bool readSome(const File& file, void* buffer, std::size_t capacity, std::size_t& got,
              std::string& error);

// Writes every piece, in order, at the current position: short writes and
// interrupted calls are resumed.
bool writeAll(const File& file, const ConstBuffer* pieces, std::size_t count, std::string& error);

// Cuts the file to `size` bytes and sets the write position there.
bool truncateTo(const File& file, std::uint64_t size, std::string& error);

}  // namespace platform
