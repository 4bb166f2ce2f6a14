// The compiler: the language's state, which carries over from statement to
// statement and record to record, and the driver that feeds the script's
// tokens to the statements. What the statements build goes to a RecordSink.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "chunkfile/format.h"
#include "compiler/carried_properties.h"
#include "compiler/chunk_blocks.h"
#include "compiler/diagnostics.h"
#include "compiler/duplicate_ids.h"
#include "compiler/property_block.h"
#include "compiler/record_sink.h"
#include "compiler/run_files.h"
#include "compiler/slash_paths.h"
#include "script/script_reader.h"

using chunkfile::RecordKind;

// Which record the next '}' ends: the kind it will be written as, or none.
using PendingRecord = std::optional<RecordKind>;

// The id buffer is the id field; the path buffer holds the longest token and
// its NUL, of which the first bytes go into the shorter path field.
inline constexpr std::size_t kIdBufferSize = chunkfile::kIdFieldSize;
inline constexpr std::size_t kPathBufferSize = ScriptReader::kMaxTokenSize + 1;
static_assert(kPathBufferSize >= chunkfile::kPathFieldSize);

// The language's state. It lives for the whole run and is never reset as a
// whole: values carry over from record to record.
struct CompilerState {
  PendingRecord pending;
  // Texts are copied in with their NUL but without clearing what follows: the
  // rest of a longer earlier text stays, and goes into the chunk file.
  std::array<char, kIdBufferSize> id{};
  std::array<char, kPathBufferSize> path{};
  // The path was cut: it names another file than the script meant, which
  // is never opened.
  bool pathWasCut = false;
  // Whether any `file` statement came yet.
  bool fileGiven = false;
  PropertyBlock props;
};

// One compile: the state, the reader its tokens come from, where its records
// go and where its diagnostics go. Statements get it with their argument.
struct Compilation {
  Compilation(CompilerState& s, ScriptReader& r, RecordSink& o, Diagnostics& d)
      : state(s), reader(r), output(o), diagnostics(d) {}

  CompilerState& state;
  ScriptReader& reader;
  RecordSink& output;
  Diagnostics& diagnostics;

  // Where the statement being run stands in the script (its keyword).
  std::size_t statementOffset = ScriptReader::kNoOffset;
  // Tokens read so far, and the number of one that gets no warning for being
  // no keyword (0 for none), as it most likely belongs to the token before;
  // and the number of the last word split off a path by a '/', which gets
  // none either.
  std::size_t tokensRead = 0;
  std::size_t quietToken = 0;
  std::size_t splitOffToken = 0;
  SlashPath slashPath;
  ChunkBlock chunkBlock;
  CarriedProperties carried;
  ChunkIds chunkIds;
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

  // Notes that the statement being run wrote bytes of the property image
  // that the other kind of record reads.
  void noteSharedWrite(SharedWrite write) {
    carried.note(write, state.props, statementOffset,
                 recordOpen() ? pendingOffset : ScriptReader::kNoOffset);
  }

  // Reports an error at the token last read (the statement's argument, or
  // the statement itself when it takes none); past the last token, without
  // a position.
  void errorHere(LazyText text) { diagnostics.errorAt(reader.tokenOffset(), text); }
  // Warns at the token last read; the text is made only when the warning
  // is printed (see Diagnostics::warningAt).
  void warnHere(LazyText text) { diagnostics.warningAt(reader.tokenOffset(), text); }
  // Warns at the statement's keyword.
  void warnAtStatement(LazyText text) { diagnostics.warningAt(statementOffset, text); }
};

// Runs every statement of the script that `c.reader` reads, then closes what
// the script left open.
void compileScript(Compilation& c);
