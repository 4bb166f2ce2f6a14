// RecordSink: where the statements hand what they build. The chunk file
// writer takes it into chunk files; a listing only notes which files a run
// would open and create. The statements never ask which one they feed.
#pragma once

#include <cstddef>
#include <string_view>

#include "chunkfile/format.h"

// A record as its '}' ends it.
struct EndedRecord {
  chunkfile::RecordKind kind;
  const char* id;                   // the id buffer: its field's bytes, with what follows the NUL
  const char* path;                 // the path buffer, likewise
  bool hasSource;                   // a `file` statement came before it in the run
  bool pathWasCut;                  // the path was cut: it names another file, never opened
  const unsigned char* properties;  // the property image
  std::size_t at;                   // where the '}' stands in the script
  bool retried = false;             // an earlier '}' tried it, and it stayed pending
};

class RecordSink {
 public:
  virtual ~RecordSink() = default;

  // `chunk NAME`, with NAME at offset `at` in the script: the open chunk
  // file, if any, is closed, and NAME started.
  virtual void startChunkFile(std::string_view name, std::size_t at) = 0;

  // Takes the record. Returns false when it stays pending, as the language
  // has it for a source that cannot be opened (or has no room in a record):
  // the next '}' tries it again. True once it is done with, written or not.
  virtual bool endRecord(const EndedRecord& record) = 0;

  // A '}' at `at` with no record pending, or the end of the script (at
  // ScriptReader::kNoOffset): the open chunk file, if any, is closed.
  virtual void closeChunkFile(std::size_t at) = 0;
};
