// The compiler's state and its driver: one CompilerState for the whole run,
// the statement loop that feeds the script's tokens to the statements.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "chunkfile/format.h"
#include "compiler/chunk_file_writer.h"
#include "compiler/dependency_log.h"
#include "compiler/diagnostics.h"
#include "compiler/property_block.h"
#include "platform/file_cache.h"
#include "platform/file_system.h"
#include "script/script_reader.h"

using chunkfile::RecordKind;

class ReadAhead;

// Which record the next '}' ends: the kind it will be written as, or none.
using PendingRecord = std::optional<RecordKind>;

// The id buffer is the id field; the path buffer holds the longest token and
// its NUL, of which the first bytes go into the shorter path field.
inline constexpr std::size_t kIdBufferSize = chunkfile::kIdFieldSize;
inline constexpr std::size_t kPathBufferSize = ScriptReader::kMaxTokenSize + 1;
static_assert(kPathBufferSize >= chunkfile::kPathFieldSize);

// Everything the statements share. It lives for the whole run and is never
// reset as a whole: values carry over from record to record.
struct CompilerState {
  explicit CompilerState(platform::FileSystem& files = platform::systemFileSystem(),
                         platform::FileCache& cache = platform::systemFileCache())
      : out(files), fileCache(cache) {}

  PendingRecord pending;
  ChunkFileWriter out;
  // Texts are copied in with their NUL but without clearing what follows: the
  // rest of a longer earlier text stays, and goes into the chunk file.
  std::array<char, kIdBufferSize> id{};
  std::array<char, kPathBufferSize> path{};
  PropertyBlock props;
  // The script, every source opened or tried and every chunk file created.
  DependencyLog dependencies;
  // Threads that read sources: the statements' own, and jobs - 1 workers
  // that read sources ahead through `fileCache` while a compile runs (as
  // readAhead).
  unsigned jobs = 1;
  platform::FileCache& fileCache;
  ReadAhead* readAhead = nullptr;
};

// One compile: the state, the reader its tokens come from and where its
// diagnostics go. Statements get it with their argument.
struct Compilation {
  CompilerState& state;
  ScriptReader& reader;
  Diagnostics& diagnostics;

  // Reports an error at the token last read (the statement's argument, or
  // the statement itself when it takes none); past the last token, without
  // a position.
  void errorHere(std::string_view text) {
    const SourcePosition where = reader.tokenPosition();
    if (where.line == 0) {
      diagnostics.error(text);
    } else {
      diagnostics.errorAt(where, text);
    }
  }
};

// Runs every statement of the script, then closes what the run left open.
void compileScript(CompilerState& state, ScriptReader& reader, Diagnostics& diagnostics);

// Loads the script at `path` and compiles it. Returns the exit status: 0 when
// the run reported no error, 1 when it reported any.
int compileScriptFile(CompilerState& state, const char* path, Console& console);
