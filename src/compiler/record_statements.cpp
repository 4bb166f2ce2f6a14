// chunk, picture, wave, data, file and '}': the structure of a script.
#include <cstring>
#include <limits>
#include <string>

#include "compiler/chunk_file.h"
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

void startRecord(Compilation& c, PendingRecord pending, std::string_view id) {
  c.state.pending = pending;
  if (!copyText(c.state.id, id)) {
    c.errorHere("identifier longer than " + std::to_string(kIdBufferSize - 1) +
                " bytes; cut to its first " + std::to_string(kIdBufferSize - 1));
  }
}

RecordKind recordKind(PendingRecord pending) {
  switch (pending) {
    case PendingRecord::Picture: return RecordKind::Picture;
    case PendingRecord::Wave: return RecordKind::Wave;
    case PendingRecord::Data:
    case PendingRecord::None: break;
  }
  return RecordKind::Data;
}

std::string quoted(const char* text) {
  return std::string("'") + text + "'";
}

// Ends the pending record: appends it to the chunk file and says so, or
// says why not. A record whose source cannot be opened, or is too large for
// a record, stays pending, so the next '}' tries it again.
void endRecord(Compilation& c) {
  CompilerState& s = c.state;
  const char* id = s.id.data();
  const char* path = s.path.data();
  const RecordKind kind = recordKind(s.pending);

  platform::File source;
  std::string error;
  std::uint64_t size = 0;
  if (s.dependencies.recording()) s.dependencies.addInput(platform::nativePath(path));
  const platform::FileIdentity noFile{};
  if (!platform::openSource(path, s.out.file.isOpen() ? s.out.identity : noFile, source, size,
                            error)) {
    c.diagnostics.print(std::string("(ID:") + id + ")" + path + " : unable to open file\n");
    c.errorHere("cannot open source " + quoted(path) + ": " + error);
    return;
  }
  const std::uint64_t propertySize = chunkfile::propertySize(kind);
  if (size > std::numeric_limits<std::uint32_t>::max() - propertySize) {
    c.errorHere("source " + quoted(path) + " is too large for a record: " + std::to_string(size) +
                " bytes, at most " +
                std::to_string(std::numeric_limits<std::uint32_t>::max() - propertySize) + " fit");
    return;
  }
  s.pending = PendingRecord::None;
  if (!s.out.file.isOpen()) {
    c.errorHere(std::string("record ") + quoted(id) + " (" + path +
                ") not written: no chunk file is open");
    return;
  }
  if (!appendRecord(c, kind, source, size)) return;

  std::string message = id;
  message.append(" : ");
  message.append(chunkfile::kindName(kind));
  message.push_back(' ');
  message.append(path);
  message.append(" saved. ");
  message.append(std::to_string(size));
  if (propertySize != 0) {
    message.push_back('+');
    message.append(std::to_string(propertySize));
  }
  message.append(" bytes\n");
  c.diagnostics.print(message);
}

}  // namespace

void chunkStatement(Compilation& c, std::string_view arg) {
  createChunkFile(c, arg.data());
}

void pictureStatement(Compilation& c, std::string_view arg) {
  c.state.props.setU32<chunkfile::prop::kSysMem>(0);
  startRecord(c, PendingRecord::Picture, arg);
}

void waveStatement(Compilation& c, std::string_view arg) {
  c.state.props.setU32<chunkfile::prop::kLoop>(0);
  startRecord(c, PendingRecord::Wave, arg);
}

void dataStatement(Compilation& c, std::string_view arg) {
  startRecord(c, PendingRecord::Data, arg);
}

void fileStatement(Compilation& c, std::string_view arg) {
  // A token holds at most 255 bytes, so every path fits its buffer.
  copyText(c.state.path, arg);
}

void closeBraceStatement(Compilation& c, std::string_view /*arg*/) {
  if (c.state.pending == PendingRecord::None) {
    closeChunkFile(c);
  } else {
    endRecord(c);
  }
}
