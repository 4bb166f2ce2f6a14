// The compiler's state and its driver: one CompilerState for the whole run,
// the statement loop that feeds the script's tokens to the statements.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "chunkfile/format.h"
#include "compiler/dependency_log.h"
#include "compiler/diagnostics.h"
#include "compiler/property_block.h"
#include "platform/file.h"
#include "script/script_reader.h"

using chunkfile::RecordKind;

// Which record the next '}' ends. Not the same numbering as RecordKind.
enum class PendingRecord : std::uint32_t { None = 0, Picture = 1, Data = 2, Wave = 3 };

inline constexpr std::size_t kIdBufferSize = 128;
inline constexpr std::size_t kPathBufferSize = 256;

// The chunk file being written.
struct ChunkOutput {
  platform::File file;
  platform::FileIdentity identity;  // no source may be this file
  std::string name;                 // as the script wrote it
  std::uint64_t committed = 0;      // end of the magic or of the last whole record
};

// Everything the statements share. It lives for the whole run and is never
// reset as a whole: values carry over from record to record.
struct CompilerState {
  PendingRecord pending = PendingRecord::None;
  ChunkOutput out;
  // Texts are copied in with their NUL but without clearing what follows: the
  // rest of a longer earlier text stays, and goes into the chunk file.
  std::array<char, kIdBufferSize> id{};
  std::array<char, kPathBufferSize> path{};
  PropertyBlock props;
  // Payload copy buffer, allocated when the first record is written.
  std::unique_ptr<unsigned char[]> copyBuffer;
  // The script, every source opened or tried and every chunk file created.
  DependencyLog dependencies;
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
