// chunk, picture, wave, data, file and '}': the structure of a script.
#include <cstring>
#include <limits>
#include <string>

#include "compiler/quoted.h"
#include "compiler/read_ahead.h"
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

// A statement's argument is the next token whatever it is: a lone ';', '{'
// or '}' there means the script left the argument out.
void warnIfArgumentMissing(Compilation& c, std::string_view arg, std::string_view what) {
  if (arg.size() == 1 && (arg[0] == ';' || arg[0] == '{' || arg[0] == '}') && c.wantsWarnings()) {
    c.warnHere(quoted(arg) + " is taken as the " + std::string(what) + ": it is missing");
  }
}

// Warns that the record still open is dropped by the statement being run,
// `keyword` with its argument.
void warnIfRecordDropped(Compilation& c, std::string_view keyword, std::string_view arg) {
  if (c.recordOpen() && c.wantsWarnings()) {
    c.warnAtStatement("record " + quoted(c.state.id.data()) +
                      " is dropped: no '}' ended it before " + std::string(keyword) + " " +
                      quoted(arg));
  }
}

void startRecord(Compilation& c, RecordKind kind, std::string_view id) {
  warnIfArgumentMissing(c, id, "record's id");
  warnIfRecordDropped(c, chunkfile::kindName(kind), id);
  c.state.pending = kind;
  c.pendingOffset = c.statementOffset;
  c.pendingTried = false;
  if (!copyText(c.state.id, id)) {
    c.errorHere("identifier longer than " + std::to_string(kIdBufferSize - 1) +
                " bytes; cut to its first " + std::to_string(kIdBufferSize - 1));
  }
}

std::string savedMessage(const char* id, RecordKind kind, const char* path, std::uint64_t size) {
  std::string message = id;
  message.append(" : ");
  message.append(chunkfile::kindName(kind));
  message.push_back(' ');
  message.append(path);
  message.append(" saved. ");
  message.append(std::to_string(size));
  const std::size_t propertySize = chunkfile::propertySize(kind);
  if (propertySize != 0) {
    message.push_back('+');
    message.append(std::to_string(propertySize));
  }
  message.append(" bytes\n");
  return message;
}

// Ends the pending record: appends it to the chunk file and says so, or
// says why not. A record whose source cannot be opened, or is too large for
// a record, stays pending, so the next '}' tries it again. A path that was
// cut is never opened: it names another file than the script meant.
void endRecord(Compilation& c, RecordKind kind) {
  CompilerState& s = c.state;
  const char* id = s.id.data();
  const char* path = s.path.data();

  platform::File source;
  std::string error;
  std::uint64_t size = 0;
  bool opened = false;
  if (s.readAhead != nullptr) s.readAhead->reached(c.reader.tokenOffset());
  if (s.listing) {
    // A listing takes every try as if it succeeded, and lists the source
    // only where a run would open one: not for a cut path or no path.
    if (s.fileGiven && !s.pathWasCut)
      s.dependencies.addInput(platform::pathUnder(s.sourceDir, path));
    s.pending.reset();
    return;
  }
  if (s.pathWasCut) {
    error = "path longer than " + std::to_string(ScriptReader::kMaxTokenSize) + " bytes";
  } else if (s.fileGiven) {
    const std::string sourcePath = platform::pathUnder(s.sourceDir, path);
    if (s.dependencies.recording()) s.dependencies.addInput(sourcePath);
    opened = platform::openSource(sourcePath, s.out.busy(), source, size, error);
  }
  if (!opened) {
    c.diagnostics.print(std::string("(ID:") + id + ")" + path + " : unable to open file\n");
    if (s.fileGiven) {
      c.errorHere("cannot open source " + quoted(path) + ": " + error);
    } else {
      c.errorHere("record " + quoted(id) + " has no source: no 'file' statement came before it");
    }
    c.pendingTried = true;
    return;
  }
  const std::uint64_t propertySize = chunkfile::propertySize(kind);
  if (size > std::numeric_limits<std::uint32_t>::max() - propertySize) {
    c.errorHere("source " + quoted(path) + " is too large for a record: " + std::to_string(size) +
                " bytes, at most " +
                std::to_string(std::numeric_limits<std::uint32_t>::max() - propertySize) + " fit");
    c.pendingTried = true;
    return;
  }
  s.pending.reset();
  if (!s.out.isOpen()) {
    c.errorHere(std::string("record ") + quoted(id) + " (" + path +
                ") not written: no chunk file is open");
    return;
  }
  const RecordHead head = makeRecordHead(id, path, kind, size, s.props.data());
  if (!s.out.append(head, source, size, path, error)) {
    c.errorHere(error);
    if (!s.out.rollBack(error)) c.errorHere(error);
    return;
  }
  c.diagnostics.print(savedMessage(id, kind, path, size));
  ++s.recordsSaved;
  s.written.addSource(path);
}

// Warns when the chunk file about to be created is a file that this run
// wrote already: creating it empties it.
void warnIfWrittenBefore(Compilation& c, std::string_view path) {
  if (!c.wantsWarnings()) return;
  if (c.state.written.isChunkFile(path)) {
    c.warnHere("chunk file " + quoted(path) +
               " was already created by this run: creating it again empties it");
  } else if (c.state.written.isSource(path)) {
    c.warnHere(quoted(path) +
               " is a source that this run packed: creating a chunk file there empties it");
  }
}

}  // namespace

void chunkStatement(Compilation& c, std::string_view arg) {
  CompilerState& s = c.state;
  warnIfArgumentMissing(c, arg, "chunk file's path");
  warnIfRecordDropped(c, "chunk", arg);
  warnIfWrittenBefore(c, arg);
  const std::string path = platform::pathUnder(s.outDir, arg.data());
  if (s.listing) {
    s.dependencies.addOutput(path);
    s.written.addChunkFile(arg);
    s.pending.reset();
    return;
  }
  closeChunkFile(c);
  s.errorsBeforeChunkFile = c.diagnostics.errorCount();
  std::string error;
  bool opened = false;
  const bool created = s.out.create(arg, path, s.script, opened, error);
  c.diagnostics.print("creating chunk file " + std::string(arg) + " - \n");
  s.pending.reset();
  if (opened && s.dependencies.recording()) s.dependencies.addOutput(path);
  if (opened) s.written.addChunkFile(arg);
  if (!created) c.errorHere(error);
}

void pictureStatement(Compilation& c, std::string_view arg) {
  c.state.props.setU32<chunkfile::prop::kSysMem>(0);
  startRecord(c, RecordKind::Picture, arg);
}

void waveStatement(Compilation& c, std::string_view arg) {
  c.state.props.setU32<chunkfile::prop::kLoop>(0);
  startRecord(c, RecordKind::Wave, arg);
}

void dataStatement(Compilation& c, std::string_view arg) {
  startRecord(c, RecordKind::Data, arg);
}

void fileStatement(Compilation& c, std::string_view arg) {
  warnIfArgumentMissing(c, arg, "source's path");
  // A token holds at most kMaxTokenSize bytes, so every path fits its buffer.
  copyText(c.state.path, arg);
  c.state.pathWasCut = c.reader.tokenWasCut();
  c.state.fileGiven = true;
}

void closeBraceStatement(Compilation& c, std::string_view /*arg*/) {
  if (c.state.pending) {
    endRecord(c, *c.state.pending);
    return;
  }
  closeChunkFile(c);
}

void closeChunkFile(Compilation& c) {
  CompilerState& s = c.state;
  if (s.keepLastGood && s.out.isOpen() && s.out.replacesWhole() &&
      c.diagnostics.errorCount() != s.errorsBeforeChunkFile) {
    c.diagnostics.note(
        "chunk file " + quoted(s.out.name()) +
        (s.out.targetExisted()
             ? " is not replaced: the run reported errors while writing it, so it keeps its "
               "last good bytes"
             : " is not created: the run reported errors while writing it"));
    s.out.discard();
    return;
  }
  std::string error;
  if (!s.out.close(error)) c.errorHere(error);
}
