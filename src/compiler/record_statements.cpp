// chunk, picture, wave, data, file and '}': the structure of a script.
#include <cstring>
#include <string>

#include "compiler/quote.h"
#include "compiler/statements.h"

namespace {

// Copies the text and its NUL into the buffer and leaves the bytes after the
// NUL as they are. A text that does not fit is cut; returns false then.
template <std::size_t N>
bool copyText(std::array<char, N>& buffer, std::string_view text) {
  const bool fits = text.size() < N;
  const std::size_t n = fits ? text.size() : N - 1;
  std::memcpy(buffer.data(), text.data(), n);
  buffer[n] = '\0';
  return fits;
}

void warnArgumentMissing(Compilation& c, std::string_view arg, std::string_view what) {
  c.warnHere(
      [&] { return quote(arg) + " is taken as the " + std::string(what) + ": it is missing"; });
}

// A statement's argument is the next token whatever it is: a lone ';', '{'
// or '}' there means the script left the argument out.
inline void warnIfArgumentMissing(Compilation& c, std::string_view arg, std::string_view what) {
  if (arg.size() == 1 && (arg[0] == ';' || arg[0] == '{' || arg[0] == '}') && c.wantsWarnings())
    warnArgumentMissing(c, arg, what);
}

// Warns that the record still open is dropped by the statement being run,
// `keyword` with its argument.
void warnIfRecordDropped(Compilation& c, std::string_view keyword, std::string_view arg) {
  if (c.recordOpen() && c.wantsWarnings()) {
    c.warnAtStatement([&] {
      return "record " + quote(c.state.id.data()) + " is dropped: no '}' ended it before " +
             std::string(keyword) + " " + quote(arg);
    });
  }
}

}  // namespace

void chunkStatement(Compilation& c, std::string_view arg) {
  warnIfArgumentMissing(c, arg, "chunk file's path");
  warnIfRecordDropped(c, "chunk", arg);
  if (c.wantsWarnings()) {
    startChunkBlock(c, arg);
    startChunkIds(c);
  }
  c.output.startChunkFile(arg, c.reader.tokenOffset());
  c.state.pending.reset();
}

void recordStatement(Compilation& c, RecordKind kind, std::string_view id) {
  // A record statement clears the switch that its own kind sets.
  if (kind == RecordKind::Picture) c.state.props.setU32<chunkfile::prop::kSysMem>(0);
  if (kind == RecordKind::Wave) c.state.props.setU32<chunkfile::prop::kLoop>(0);
  warnIfArgumentMissing(c, id, "record's id");
  warnIfRecordDropped(c, chunkfile::kindName(kind), id);
  c.state.pending = kind;
  c.pendingOffset = c.statementOffset;
  c.pendingTried = false;
  if (!copyText(c.state.id, id)) {
    c.errorHere([] {
      return "identifier longer than " + std::to_string(kIdBufferSize - 1) +
             " bytes; cut to its first " + std::to_string(kIdBufferSize - 1);
    });
  }
  if (kind == RecordKind::Picture && c.wantsWarnings())
    c.noteSharedWrite(SharedWrite::PictureStart);
}

void fileStatement(Compilation& c, std::string_view arg) {
  warnIfArgumentMissing(c, arg, "source's path");
  // A token holds at most kMaxTokenSize bytes, so every path fits its buffer.
  copyText(c.state.path, arg);
  c.state.pathWasCut = c.reader.tokenWasCut();
  c.state.fileGiven = true;
  // It opens, but the records keep the first bytes of it only; a path that
  // was cut had its error.
  if (arg.size() >= chunkfile::kPathFieldSize && !c.state.pathWasCut && c.wantsWarnings()) {
    c.warnHere([&] {
      return "this path is " + std::to_string(arg.size()) +
             " bytes long: the records keep only its first " +
             std::to_string(chunkfile::kPathFieldSize) + ", with no NUL after them";
    });
  }
}

// Ends the pending record, or closes the chunk file when none is pending.
// A record the output cannot take yet (its source cannot be opened) stays
// pending, so the next '}' tries it again.
void closeBraceStatement(Compilation& c) {
  CompilerState& s = c.state;
  const std::size_t at = c.reader.tokenOffset();
  if (!s.pending) {
    if (c.wantsWarnings()) closeChunkBlock(c);
    c.output.closeChunkFile(at);
    return;
  }
  if (c.recordOpen() && c.wantsWarnings()) checkCarriedProperties(c);
  const EndedRecord record{*s.pending,     s.id.data(), s.path.data(), s.fileGiven, s.pathWasCut,
                           s.props.data(), at,          c.pendingTried};
  if (c.output.endRecord(record)) {
    if (c.wantsWarnings()) checkRecordId(c);
    s.pending.reset();
  } else {
    c.pendingTried = true;
  }
}
