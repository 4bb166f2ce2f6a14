// What the file layer hands around: an open file, which file a path names,
// a chunk file being written, and how a path as the script writes it
// becomes one this platform opens. The operations on them are in disk.h.
//
// Paths "as the script writes them" use the backslash as the directory
// separator; each platform maps them to its own form when it opens them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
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

// A path as the script writes it, in the form this platform opens it.
std::string nativePath(const char* scriptPath);

// The path that the disk's operations take for a path as the script writes
// it: its native form, taken relative to `folder` when it is relative and
// `folder` is not empty (absolute paths stay as they are).
std::string pathUnder(const std::string& folder, const char* scriptPath);

// The folder part of a native path with its last separator, or "" for a
// bare name.
std::string folderPart(const std::string& path);

// The chunk file being written, as a source must not meet it: the file
// written, the old file still at the target's name, and that name itself
// for a target that does not exist yet.
struct BusyOutput {
  FileIdentity written;
  FileIdentity replaced;  // not known when nothing was at the name
  std::string name;       // the file the target path names, links followed
};

// A chunk file being written. Where it can, the disk writes a temporary file
// in the folder of the target and moves it over the target when it is
// committed, so that until then the target keeps its old bytes; a regular
// file with several names (hard links) is replaced so too, its other names
// keeping the old bytes. A target that is not a regular file (a device, a
// FIFO) is written in place, and so is one beside which no temporary file
// can be made.
struct OutputFile {
  enum class Mode {
    InPlace,    // the target itself
    Unnamed,    // a file with no name yet (Linux O_TMPFILE)
    Temporary,  // a uniquely named temporary file beside the target
  };

  File file;
  Mode mode = Mode::InPlace;
  BusyOutput busy;
  // In place, though the target is a regular file: why no temporary file
  // could be made beside it (then a run stopped halfway leaves it partial).
  std::string noTemporary;
  // In place: the target held bytes before, which the magic overwrites; the
  // writer cuts the file after the magic, so that a failure keeps them.
  bool holdsOldBytes = false;
  // In place: the target did not exist and was created.
  bool created = false;
  std::string temporary;  // Mode::Temporary: its path
  File held;              // Windows: the old target, held unshared while it is written
  bool unclosed = false;  // closed early, the system did not take all its data
};

// The run's chunk files that are not in place yet, as a source meets them:
// the one being written, which is no source, and those written whole that
// wait for the end of the run to be moved over their targets, which a source
// naming their targets reads as the run wrote them.
struct OutputsInFlight {
  const BusyOutput* writing = nullptr;
  std::span<const OutputFile> finished;
};

}  // namespace platform
