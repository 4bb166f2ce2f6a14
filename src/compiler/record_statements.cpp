// chunk, picture, wave, data, file and '}': the structure of a script.
#include <cstring>
#include <limits>
#include <string>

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

void startRecord(Compilation& c, RecordKind kind, std::string_view id) {
  c.state.pending = kind;
  if (!copyText(c.state.id, id)) {
    c.errorHere("identifier longer than " + std::to_string(kIdBufferSize - 1) +
                " bytes; cut to its first " + std::to_string(kIdBufferSize - 1));
  }
}

std::string quoted(const char* text) {
  return std::string("'") + text + "'";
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
// a record, stays pending, so the next '}' tries it again.
void endRecord(Compilation& c, RecordKind kind) {
  CompilerState& s = c.state;
  const char* id = s.id.data();
  const char* path = s.path.data();

  platform::File source;
  std::string error;
  std::uint64_t size = 0;
  if (s.dependencies.recording()) s.dependencies.addInput(platform::nativePath(path));
  if (s.readAhead != nullptr) s.readAhead->reached(c.reader.tokenOffset());
  if (!platform::openSource(path, s.out.identity(), source, size, error)) {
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
}

}  // namespace

void chunkStatement(Compilation& c, std::string_view arg) {
  CompilerState& s = c.state;
  std::string error;
  if (!s.out.close(error)) c.errorHere(error);
  bool opened = false;
  const bool created = s.out.create(arg.data(), opened, error);
  c.diagnostics.print("creating chunk file " + std::string(arg) + " - \n");
  s.pending.reset();
  if (opened && s.dependencies.recording())
    s.dependencies.addOutput(platform::nativePath(arg.data()));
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
  // A token holds at most kMaxTokenSize bytes, so every path fits its buffer.
  copyText(c.state.path, arg);
}

void closeBraceStatement(Compilation& c, std::string_view /*arg*/) {
  if (c.state.pending) {
    endRecord(c, *c.state.pending);
    return;
  }
  std::string error;
  if (!c.state.out.close(error)) c.errorHere(error);
}
