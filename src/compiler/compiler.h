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
#include "compiler/written_paths.h"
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
  // The path was cut: it names another file than the script meant, which
  // is never opened.
  bool pathWasCut = false;
  PropertyBlock props;
  // The script, every source opened or tried and every chunk file created.
  DependencyLog dependencies;
  // The script file, which no chunk file may replace.
  platform::FileIdentity script;
  // Where the script's relative `file` and `chunk` paths are taken from;
  // empty for the folder chunkc runs in.
  std::string sourceDir;
  std::string outDir;
  // Lists instead of packing: no file is opened, created or written, and
  // every try to open a source or create a chunk file counts as done, in
  // the dependency log only.
  bool listing = false;

  // What warnings need to know of the run so far: the chunk files created
  // and the sources packed, which a later chunk statement would empty; and
  // whether any file statement came yet.
  WrittenPaths written;
  bool fileGiven = false;
  // Threads that read sources: the statements' own, and jobs - 1 workers
  // that read sources ahead through `fileCache` while a compile runs (as
  // readAhead).
  unsigned jobs = 1;
  platform::FileCache& fileCache;
  ReadAhead* readAhead = nullptr;

  // A chunk file during whose writing the run reported an error is dropped,
  // its target left as it was (for --watch: a game keeps its last good
  // file). Errors reported before the open chunk file was created:
  bool keepLastGood = false;
  std::size_t errorsBeforeChunkFile = 0;

  // What the run did, counted for --watch's summary: records saved, and the
  // errors and warnings compileScriptFile reported.
  std::size_t recordsSaved = 0;
  std::size_t errorsReported = 0;
  std::size_t warningsReported = 0;
};

// One compile: the state, the reader its tokens come from and where its
// diagnostics go. Statements get it with their argument.
struct Compilation {
  Compilation(CompilerState& s, ScriptReader& r, Diagnostics& d)
      : state(s), reader(r), diagnostics(d) {}

  CompilerState& state;
  ScriptReader& reader;
  Diagnostics& diagnostics;

  // Where the statement being run stands in the script (its keyword).
  std::size_t statementOffset = ScriptReader::kNoOffset;
  // Tokens read so far, and the number of one that gets no warning for being
  // no keyword (0 for none), as it most likely belongs to the token before.
  std::size_t tokensRead = 0;
  std::size_t quietToken = 0;
  // The pending record as warnings see it: where this script started it
  // (kNoOffset for none), and whether a '}' already tried to write it and
  // said why it could not (then nothing more is said about it).
  std::size_t pendingOffset = ScriptReader::kNoOffset;
  bool pendingTried = false;

  // Whether warnings are looked for: with --no-warnings they are not, so a
  // script full of mistakes runs no slower than before there were warnings.
  bool wantsWarnings() const { return diagnostics.printsWarnings(); }

  // Whether a record that this script started waits for its '}'.
  bool recordOpen() const {
    return state.pending && pendingOffset != ScriptReader::kNoOffset && !pendingTried;
  }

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

  // Warns at the token last read (the statement's argument, or the
  // statement itself when it takes none).
  void warnHere(std::string_view text) { warnAt(reader.tokenOffset(), text); }
  // Warns at the statement's keyword.
  void warnAtStatement(std::string_view text) { warnAt(statementOffset, text); }
  // Warns at an offset in the script.
  void warnAt(std::size_t offset, std::string_view text) {
    diagnostics.warningAt(reader.positionAt(offset), text);
  }
};

// Runs every statement of the script, then closes what the run left open.
void compileScript(CompilerState& state, ScriptReader& reader, Diagnostics& diagnostics);

// Loads the script at `path` and compiles it. Returns the exit status: 0 when
// the run reported no error, 1 when it reported any.
int compileScriptFile(CompilerState& state, const char* path, Console& console,
                      WarningMode warnings = WarningMode::Show);
