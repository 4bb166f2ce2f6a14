// ChunkFileWriter: writes one chunk file at a time, the magic and then whole
// records, and never leaves a partial record behind. The file is written
// under a temporary name beside its target and moved over it when closed
// (platform::OutputFile tells where it is written in place instead): until
// then the target keeps its old bytes, whatever happens to the run. It
// knows nothing of statements or consoles: every operation that can fail
// says so, with a message (no script position) in `error`, and the caller
// reports it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "chunkfile/format.h"
#include "platform/disk.h"

// A record's head and property image, as they go into the file.
struct RecordHead {
  unsigned char bytes[chunkfile::kRecordHeadSize + chunkfile::kPropertyBlockSize];
  std::size_t size;
};

// The head of a record of `kind` with `payloadSize` bytes of payload.
// `idField` and `pathField` hold at least the bytes of their fields and
// `properties` at least the property bytes of the kind; all are copied as
// they are, bytes after a NUL included. `payloadSize` plus the property size
// must fit the 32-bit length.
RecordHead makeRecordHead(const char* idField, const char* pathField, chunkfile::RecordKind kind,
                          std::uint64_t payloadSize, const unsigned char* properties);

class ChunkFileWriter {
 public:
  // Payloads pass through this many bytes of memory, whatever their size:
  // larger buffers gained nothing, smaller ones lost (docs/performance.md).
  static constexpr std::size_t kCopyBufferSize = std::size_t{256} * 1024;

  // How create() went.
  enum class Start {
    Created,           // the chunk file is open, its magic written
    Failed,            // nothing was created; the target is as it was
    FailedWhenOpened,  // the file was made, but its magic failed; dropped again
  };

  explicit ChunkFileWriter(platform::Disk& disk) : disk_(disk) {}
  ChunkFileWriter(const ChunkFileWriter&) = delete;
  ChunkFileWriter& operator=(const ChunkFileWriter&) = delete;
  ~ChunkFileWriter() = default;

  bool isOpen() const { return output_.file.isOpen(); }
  // The open chunk file as the script wrote its name.
  const std::string& name() const { return name_; }
  // Which file is being written, so that it is refused as a source: none
  // when no chunk file is open.
  const platform::BusyOutput& busy() const { return output_.busy; }

  // Starts the chunk file `name` (as the script wrote it; `path` is where it
  // is, see platform::pathUnder) and writes the magic; a file still open
  // must be closed first. Refuses to replace the file `script` (the
  // script being compiled). On failure no chunk file is open and the target
  // is as it was.
  Start create(std::string_view name, const std::string& path, const platform::FileIdentity& script,
               std::string& error);

  // Appends one record: `head`, then `payloadSize` bytes read from `source`
  // (`sourceName` names it in messages). A source that ends early or holds
  // more fails. After a failure the file may end in part of the record:
  // call rollBack().
  bool append(const RecordHead& head, const platform::File& source, std::uint64_t payloadSize,
              std::string_view sourceName, std::string& error);

  // Cuts the file back to its last whole record. When even that fails the
  // file cannot take more records: it is closed, and a file not yet moved
  // over its target is dropped, so the target keeps its old bytes.
  bool rollBack(std::string& error);

  // Closes the open chunk file, if any, and moves it over its target.
  bool close(std::string& error);

  // Whether the target keeps its old bytes until close(): false where the
  // file is written in place (a device, a file with several hard links).
  bool replacesWhole() const { return output_.mode != platform::OutputFile::Mode::InPlace; }
  // Whether a file was at the target's name when the chunk file was created.
  bool targetExisted() const { return output_.busy.replaced.known; }
  // Closes the open chunk file without moving it over its target, which
  // keeps its old bytes where replacesWhole() (a target created in place
  // is removed).
  void discard();

 private:
  platform::Disk& disk_;
  platform::OutputFile output_;
  std::string name_;
  std::uint64_t committed_ = 0;                  // end of the magic or of the last whole record
  std::unique_ptr<unsigned char[]> copyBuffer_;  // allocated for the first record
};
