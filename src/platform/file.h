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
#include <vector>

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

// A path as the script writes it, in the form this platform opens it.
std::string nativePath(const char* scriptPath);

// The path that openSource and createOutput take for a path as the script
// writes it: its native form, taken relative to `folder` when it is
// relative and `folder` is not empty (absolute paths stay as they are).
std::string pathUnder(const std::string& folder, const char* scriptPath);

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

  bool is(const FileIdentity& other) const {
    return known && other.known && device == other.device && node == other.node;
  }
};

// Which file `path` (taken as it is, links followed) names now; not known
// when it names none.
FileIdentity identify(const char* path);

// The chunk file being written, as a source must not meet it: the file
// written, the old file still at the target's name, and that name itself
// for a target that does not exist yet.
struct BusyOutput {
  FileIdentity written;
  FileIdentity replaced;  // not known when nothing was at the name
  std::string name;       // the file the target path names, links followed
};

// Opens an existing source file for reading and gives its size. Refuses
// what is not a regular file, and the chunk file that `busy` names. Never
// blocks, whatever the path names.
bool openSource(const std::string& path, const BusyOutput& busy, File& file, std::uint64_t& size,
                std::string& error);

// A chunk file being written. Where it can, createOutput writes a temporary
// file in the folder of the target and commitOutput moves it over the
// target, so that until then the target keeps its old bytes. A target with
// more than one hard link, or that is not a regular file (a device), is
// written in place, and so is one beside which no temporary file can be made.
struct OutputFile {
  enum class Mode {
    InPlace,    // the target itself
    Unnamed,    // a file with no name yet (Linux O_TMPFILE)
    Temporary,  // a uniquely named temporary file beside the target
  };

  File file;
  Mode mode = Mode::InPlace;
  BusyOutput busy;
  // In place: the target held bytes before, which the magic overwrites; the
  // writer cuts the file after the magic, so that a failure keeps them.
  bool holdsOldBytes = false;
  // In place: the target did not exist and was created.
  bool created = false;
  std::string temporary;  // Mode::Temporary: its path
  File held;              // Windows: the old target, held unshared until the commit
};

// Opens the chunk file `path` (see pathUnder) for writing as OutputFile tells. Fails
// where opening the target for writing fails (a folder, a missing folder,
// no permission), having changed nothing.
bool createOutput(const std::string& path, OutputFile& output, std::string& error);

// Closes the chunk file and moves it over its target. `closed` is false when
// the system did not take all its data (the file is moved all the same);
// false with `error` when it could not be moved, the old target then kept.
bool commitOutput(OutputFile& output, bool& closed, std::string& error);

// Closes the chunk file and takes back its creation: a temporary file is
// removed, and so is a target created in place. A target that existed is
// left as it is.
void discardOutput(OutputFile& output);

// Creates a new, uniquely named file for writing in the folder of `path`
// (taken as it is), with the permission bits a new file gets. Until it is
// replaced or removed, SIGINT, SIGTERM and SIGHUP remove it.
bool createTemporaryBeside(const std::string& path, File& file, std::string& temporary,
                           std::string& error);

// Moves the file `from` over `to` in one step (both taken as they are).
bool replaceFile(const std::string& from, const std::string& to, std::string& error);

// Removes the file at `path` (taken as it is), if it can.
void removeFile(const std::string& path);

// Reads the whole regular file at `path` (taken as it is) into memory: a copy
// that stays as it was read whatever other programs then do to the file.
// Refuses what is not a regular file, without waiting on a FIFO.
bool readRegularFile(const char* path, std::unique_ptr<unsigned char[]>& bytes, std::size_t& size,
                     std::string& error);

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

namespace platform {

// Creates the file `parts` names below the folder `root`: each part but the
// last is a folder inside the one before it, created when missing, and the
// last is the file's name. No part is ever a link followed: a link, or a
// file where a folder should be, fails with the part it is. The file is
// created new, failing with `exists` set when something has its name, unless
// `replace`, which first removes a file (or link) there. `root` is taken as
// it is, links and all: it is the user's own choice.
bool createFileBelow(const std::string& root, const std::vector<std::string>& parts, bool replace,
                     File& file, bool& exists, std::string& error);

}  // namespace platform
