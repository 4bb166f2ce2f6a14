// The disk: every file operation chunkc and chunkdump make, behind one
// interface. It is passed explicitly to whatever reaches files, so that a
// test can make any operation fail (a source that cannot be opened, a
// script that cannot be read, a write at any byte, a move, a depfile that
// cannot be replaced) on every system, in-process.
//
// Every operation that can fail says so in what it returns, with the reason
// in `error`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file.h"

namespace platform {

// A whole file in memory: `size` bytes and one NUL after them.
struct FileBytes {
  std::unique_ptr<char[]> bytes;
  std::size_t size = 0;
};

// An open file with its size and identity when it was opened.
struct OpenedFile {
  File file;
  std::uint64_t size = 0;
  FileIdentity identity;
};

// One entry of a folder, as listFolder gives it.
struct FolderEntry {
  enum class Type {
    File,    // a regular file (on Windows: anything that is no folder)
    Folder,  // a folder
    Other,   // a device, a FIFO, a socket, or a link that leads nowhere
  };
  std::string name;
  Type type = Type::Other;  // of what a link leads to, for a link
  bool link = false;        // a symbolic link (on Windows: any reparse point)
  bool hidden = false;      // Windows' hidden attribute (names starting with '.' are the caller's)
};

// What became of a chunk file that was committed.
enum class Commit {
  Moved,          // it is in place, whole
  MovedUnclosed,  // moved, but the system did not take all its data
  Failed,         // not moved: the target keeps its old bytes
};

class Disk {
 public:
  virtual ~Disk() = default;

  // Reading.

  // Reads the script at `path` (taken as it is) whole: a regular file at
  // the size it has when opened, anything else (a pipe, a terminal) to its
  // end.
  virtual std::optional<FileBytes> readScript(const std::string& path, std::string& error) = 0;
  // Reads the regular file at `path` (taken as it is) whole into memory: a
  // copy that stays as it was read whatever other programs then do to the
  // file. Refuses what is not a regular file, without waiting on a FIFO.
  virtual std::optional<FileBytes> readRegularFile(const std::string& path, std::string& error) = 0;
  // Which file `path` (taken as it is, links followed) names now; not known
  // when it names none.
  virtual FileIdentity identify(const std::string& path) = 0;
  // Opens an existing source file for reading. Refuses what is not a
  // regular file, and the chunk file being written; a source that names the
  // target of a finished chunk file opens what the run wrote there. Never
  // blocks, whatever the path names.
  virtual std::optional<OpenedFile> openSource(const std::string& path,
                                               const OutputsInFlight& outputs,
                                               std::string& error) = 0;
  // Reads up to `capacity` bytes; 0 only at the end of the file.
  virtual std::optional<std::size_t> readSome(const File& file, void* buffer, std::size_t capacity,
                                              std::string& error) = 0;
  // Reads up to `capacity` bytes at `offset`; fewer only at the end of the
  // file. Where the next readSome reads from is not defined afterwards.
  virtual std::optional<std::size_t> readAt(const File& file, std::uint64_t offset, void* buffer,
                                            std::size_t capacity, std::string& error) = 0;
  // The entries of the folder at `path` (taken as it is), in the system's
  // order, without "." and "..".
  virtual std::optional<std::vector<FolderEntry>> listFolder(const std::string& path,
                                                             std::string& error) = 0;

  // Writing chunk files (see OutputFile).

  // Opens the chunk file `path` (see pathUnder) for writing as OutputFile
  // tells. Fails where opening the target for writing fails (a folder, a
  // missing folder, no permission), having changed nothing.
  virtual std::optional<OutputFile> createOutput(const std::string& path, std::string& error) = 0;
  // Writes every piece, in order, at the current position: short writes and
  // interrupted calls are resumed.
  virtual bool writeAll(const File& file, const ConstBuffer* pieces, std::size_t count,
                        std::string& error) = 0;
  // Cuts the file to `size` bytes and sets the write position there.
  virtual bool truncateTo(const File& file, std::uint64_t size, std::string& error) = 0;
  // Closes the chunk file and moves it over its target.
  virtual Commit commitOutput(OutputFile& output, std::string& error) = 0;
  // Lets go of what a chunk file written whole holds but needs no more
  // until its commit (on Windows the old target, held unshared), so that
  // other programs may read the target meanwhile.
  virtual void releaseOutput(OutputFile& output) = 0;
  // Closes the chunk file and takes back its creation: a temporary file is
  // removed, and so is a target created in place. A target that existed is
  // left as it is.
  virtual void discardOutput(OutputFile& output) = 0;

  // Small files written whole.

  // Replaces the file at `path` (taken as it is) with `text`: written under a
  // temporary name in the same folder, then moved over it, so that a reader
  // never sees half of it.
  virtual bool replaceWithText(const std::string& path, const std::string& text,
                               std::string& error) = 0;
  // Creates a new file at `path` (taken as it is) for writing. Fails,
  // setting `exists`, when anything has that name already, even a link.
  virtual std::optional<File> createNewFile(const std::string& path, bool& exists,
                                            std::string& error) = 0;
  // Creates the file `parts` names below the folder `root`: each part but
  // the last is a folder inside the one before it, created when missing,
  // and the last is the file's name. No part is ever a link followed: a
  // link, or a file where a folder should be, fails with the part it is.
  // The file is created new, failing with `exists` set when something has
  // its name, unless `replace`, which first removes a file (or link) there.
  // `root` is taken as it is, links and all: it is the user's own choice.
  virtual std::optional<File> createFileBelow(const std::string& root,
                                              const std::vector<std::string>& parts, bool replace,
                                              bool& exists, std::string& error) = 0;

  // The system's file cache, for the read-ahead. Nothing here writes, waits
  // on a FIFO or a device, or changes what a later open of the file sees.

  // Whether sources can be read ahead on this system at all.
  virtual bool readsAhead() const = 0;
  // Opens the file at `path` read-only without blocking, only to read it
  // ahead. Fails for anything that is not a regular file, which it does
  // not even open.
  virtual std::optional<OpenedFile> openToReadAhead(const std::string& path,
                                                    std::string& error) = 0;
  // Whether the byte at `offset` is in the cache already, found without
  // waiting for the disk; false where the system cannot tell.
  virtual bool isCached(const File& file, std::uint64_t offset) = 0;
  // Asks the system to read `length` bytes at `offset` into its cache and
  // returns without waiting for them (it may wait for room in the disk's
  // queue).
  virtual bool startReading(const File& file, std::uint64_t offset, std::uint64_t length,
                            std::string& error) = 0;
};

// The system's own disk, one implementation file per platform. It holds no
// state, so one may serve several threads. Tests derive from it to fail or
// watch one operation.
class SystemDisk : public Disk {
 public:
  std::optional<FileBytes> readScript(const std::string& path, std::string& error) override;
  std::optional<FileBytes> readRegularFile(const std::string& path, std::string& error) override;
  FileIdentity identify(const std::string& path) override;
  std::optional<OpenedFile> openSource(const std::string& path, const OutputsInFlight& outputs,
                                       std::string& error) override;
  std::optional<std::size_t> readSome(const File& file, void* buffer, std::size_t capacity,
                                      std::string& error) override;
  std::optional<std::size_t> readAt(const File& file, std::uint64_t offset, void* buffer,
                                    std::size_t capacity, std::string& error) override;
  std::optional<std::vector<FolderEntry>> listFolder(const std::string& path,
                                                     std::string& error) override;
  std::optional<OutputFile> createOutput(const std::string& path, std::string& error) override;
  bool writeAll(const File& file, const ConstBuffer* pieces, std::size_t count,
                std::string& error) override;
  bool truncateTo(const File& file, std::uint64_t size, std::string& error) override;
  Commit commitOutput(OutputFile& output, std::string& error) override;
  void releaseOutput(OutputFile& output) override;
  void discardOutput(OutputFile& output) override;
  bool replaceWithText(const std::string& path, const std::string& text,
                       std::string& error) override;
  std::optional<File> createNewFile(const std::string& path, bool& exists,
                                    std::string& error) override;
  std::optional<File> createFileBelow(const std::string& root,
                                      const std::vector<std::string>& parts, bool replace,
                                      bool& exists, std::string& error) override;
  bool readsAhead() const override;
  std::optional<OpenedFile> openToReadAhead(const std::string& path, std::string& error) override;
  bool isCached(const File& file, std::uint64_t offset) override;
  bool startReading(const File& file, std::uint64_t offset, std::uint64_t length,
                    std::string& error) override;
};

// Replaces the file at `path` with `text` as replaceWithText does, unless it
// holds that very text already: then it is left alone, its time unchanged,
// so that what a build made from it is not made again. `written` says
// which. Generated files (a script, a header) are written so.
bool replaceWithTextIfChanged(Disk& disk, const std::string& path, const std::string& text,
                              bool& written, std::string& error);

// The names in the folder `path` (taken as it is; "" for the current
// folder), in no order, without "." and "..".
std::optional<std::vector<std::string>> namesInFolder(Disk& disk, const std::string& path,
                                                      std::string& error);

// The most a script that is not a regular file (a pipe, a terminal, a
// device) may hold: such a file has no size to read at, and may never end.
inline constexpr std::size_t kMostStreamedScript = std::size_t{256} * 1024 * 1024;

// Reads a script from an open file that is not regular, to the end of its
// text: its first NUL byte (which it keeps; nothing after it is read) or the
// end of the file. Fails when the text goes on past kMostStreamedScript
// bytes.
std::optional<FileBytes> readScriptStream(Disk& disk, const File& file, std::string& error);

// Reads a disk file of `size` bytes whole, with one allocation: up to the
// size it had when opened, so a file cut meanwhile ends early. The bytes end
// with a NUL that `size` does not count.
std::optional<FileBytes> readSizedFile(Disk& disk, const File& file, std::uint64_t size,
                                       std::string& error);

// The largest piece startReading takes in one call on every system: Linux
// reads at most the device's read-ahead size (128 KiB by default) per call
// and silently drops the rest.
inline constexpr std::uint64_t kReadAheadPiece = std::uint64_t{128} * 1024;

}  // namespace platform
