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
#include <vector>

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

  // How append() went.
  enum class Append {
    Done,
    // Reading the source failed: the record is cut away and the chunk file
    // goes on.
    SourceFailed,
    // Writing the chunk file failed (a full disk, an I/O error, a file-size
    // limit): it is given up at once, and its target keeps the bytes it had
    // (or, written in place, its last whole record). No chunk file is open.
    ChunkFileDropped,
  };

  // `deferCommits`: a chunk file closed whole is not moved over its target
  // until finish(), which moves all of them, or none.
  ChunkFileWriter(platform::Disk& disk, bool deferCommits)
      : disk_(disk), deferCommits_(deferCommits) {}
  ChunkFileWriter(const ChunkFileWriter&) = delete;
  ChunkFileWriter& operator=(const ChunkFileWriter&) = delete;
  ~ChunkFileWriter();

  bool isOpen() const { return output_.file.isOpen(); }
  // The open chunk file as the script wrote its name.
  const std::string& name() const { return name_; }
  // Which file is being written, so that it is refused as a source: none
  // when no chunk file is open.
  const platform::BusyOutput& busy() const { return output_.busy; }
  // The chunk files a source may meet before they are in place.
  platform::OutputsInFlight inFlight() const { return {&output_.busy, finished_}; }
  // Why the open chunk file is written in place though it is a regular
  // file ("" when it is not): the all-or-nothing guarantee is lost for it.
  const std::string& noTemporary() const { return output_.noTemporary; }

  // Starts the chunk file `name` (as the script wrote it; `path` is where it
  // is, see platform::pathUnder) and writes the magic; a file still open
  // must be closed first. Refuses to replace the file `script` (the
  // script being compiled). On failure no chunk file is open and the target
  // is as it was.
  Start create(std::string_view name, const std::string& path, const platform::FileIdentity& script,
               std::string& error);

  // Appends one record: `head`, then `payloadSize` bytes read from `source`
  // (`sourceName` names it in messages). A source that ends early or holds
  // more fails. The chunk file never keeps part of a record. Small records
  // wait in the copy buffer and go out together, so a failure to write
  // them shows at a later record, or at the close.
  Append append(const RecordHead& head, const platform::File& source, std::uint64_t payloadSize,
                std::string_view sourceName, std::string& error);

  // Closes the open chunk file, if any, and moves it over its target (or,
  // deferring, keeps it for finish()).
  bool close(std::string& error);

  // Deferring: moves every chunk file closed whole over its target, in the
  // order they were closed, when `commit`; else drops them all, every target
  // keeping its bytes. Returns the errors of the moves.
  std::vector<std::string> finish(bool commit);

  // The chunk files moved over their targets so far (not those written in
  // place), by the files their targets name, links followed; each once.
  const std::vector<std::string>& replaced() const { return replaced_; }

 private:
  // Notes the output as moved over its target, when it was.
  void noteReplaced(const platform::OutputFile& output);
  // Reads the `size` bytes of a payload, no more, into `to`, which has room
  // for one more.
  bool readPayload(const platform::File& source, unsigned char* to, std::size_t size,
                   std::string_view sourceName, std::string& error);
  // Appends a record too large to wait in the buffer, writing as it reads.
  Append appendLarge(const RecordHead& head, const platform::File& source,
                     std::uint64_t payloadSize, std::string_view sourceName, std::string& error);
  // Writes the records waiting in the buffer.
  bool flush(std::string& error);
  // Gives up the open chunk file: a target written in place keeps its whole
  // records, any other keeps its old bytes.
  void drop();
  // "chunk file 'NAME' keeps its last good bytes: WHY", or what else drop()
  // leaves of it.
  std::string droppedMessage(const std::string& why) const;

  platform::Disk& disk_;
  const bool deferCommits_;
  platform::OutputFile output_;
  std::string name_;
  std::uint64_t committed_ = 0;  // end of the magic or of the last whole record taken
  // Payloads pass through it, and small records wait in it (`pending_`
  // bytes, the last of those committed_ counts) to go out together.
  std::unique_ptr<unsigned char[]> copyBuffer_;  // allocated for the first record
  std::size_t pending_ = 0;
  std::vector<platform::OutputFile> finished_;  // deferring: closed whole, not yet moved
  std::vector<std::string> finishedNames_;      // their names as the script wrote them
  std::vector<std::string> replaced_;
};
