#include "compiler/chunk_file.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Payloads pass through this many bytes of memory, whatever their size.
// Measured on Linux 6.18/ext4 for 256 MiB sources at unaligned offsets:
// 128 KiB to 1 MiB, and copy_file_range, all took the same time within the
// noise (about 0.5 s of system time per GiB); 64 KiB was slower.
constexpr std::size_t kCopyBufferSize = std::size_t{256} * 1024;

std::string quoted(std::string_view text) {
  std::string q = "'";
  q.append(text);
  q.push_back('\'');
  return q;
}

// Cuts the chunk file back to its last whole record. If even that fails the
// file cannot be trusted with more records, so it is closed.
void rollBack(Compilation& c) {
  ChunkOutput& out = c.state.out;
  std::string error;
  if (!platform::truncateTo(out.file, out.committed, error)) {
    c.errorHere("cannot cut chunk file " + quoted(out.name) +
                " back to its last whole record: " + error + "; it is closed");
    out.file.close();
  }
}

}  // namespace

void createChunkFile(Compilation& c, const char* name) {
  closeChunkFile(c);
  ChunkOutput& out = c.state.out;
  std::string error;
  const bool created = platform::createOutput(name, out.file, out.identity, error);
  std::string message = "creating chunk file ";
  message.append(name);
  message.append(" - \n");
  c.diagnostics.print(message);
  c.state.pending = PendingRecord::None;
  if (!created) {
    c.errorHere("cannot create chunk file " + quoted(name) + ": " + error);
    return;
  }
  if (c.state.dependencies.recording()) c.state.dependencies.addOutput(platform::nativePath(name));
  out.name = name;
  out.committed = 0;
  const platform::ConstBuffer magic{chunkfile::kMagic, chunkfile::kMagicSize};
  if (!platform::writeAll(out.file, &magic, 1, error)) {
    c.errorHere("cannot write chunk file " + quoted(name) + ": " + error);
    out.file.close();
    return;
  }
  out.committed = chunkfile::kMagicSize;
}

bool appendRecord(Compilation& c, RecordKind kind, const platform::File& source,
                  std::uint64_t size) {
  CompilerState& s = c.state;
  const std::size_t propertySize = chunkfile::propertySize(kind);

  unsigned char head[chunkfile::kRecordHeadSize + chunkfile::kPropertyBlockSize];
  std::memcpy(head, s.id.data(), chunkfile::kIdFieldSize);
  std::memcpy(head + chunkfile::kIdFieldSize, s.path.data(), chunkfile::kPathFieldSize);
  chunkfile::storeU32(head + chunkfile::kKindOffset, static_cast<std::uint32_t>(kind));
  chunkfile::storeU32(head + chunkfile::kLengthOffset,
                      static_cast<std::uint32_t>(size + propertySize));
  std::memcpy(head + chunkfile::kRecordHeadSize, s.props.data(), propertySize);
  const std::size_t headSize = chunkfile::kRecordHeadSize + propertySize;

  if (!s.copyBuffer) s.copyBuffer.reset(new unsigned char[kCopyBufferSize]);
  unsigned char* buffer = s.copyBuffer.get();

  // Each read asks for one byte more than the payload has left: a source
  // that grew shows itself, and a short read at the expected end is the end
  // of the source, with no read of 0 bytes to confirm it. The head goes out
  // with the first piece of payload in one write.
  std::uint64_t remaining = size;
  bool headWritten = false;
  std::string error;
  for (;;) {
    const std::size_t want =
        remaining < kCopyBufferSize ? static_cast<std::size_t>(remaining) + 1 : kCopyBufferSize;
    std::size_t got = 0;
    if (!platform::readSome(source, buffer, want, got, error)) {
      c.errorHere("cannot read source " + quoted(s.path.data()) + ": " + error);
      rollBack(c);
      return false;
    }
    if (got > remaining || (got == 0 && remaining != 0)) {
      c.errorHere("source " + quoted(s.path.data()) + " changed size while it was packed");
      rollBack(c);
      return false;
    }
    const platform::ConstBuffer pieces[] = {{head, headWritten ? 0 : headSize}, {buffer, got}};
    if (!platform::writeAll(s.out.file, pieces, 2, error)) {
      c.errorHere("cannot write chunk file " + quoted(s.out.name) + ": " + error);
      rollBack(c);
      return false;
    }
    headWritten = true;
    remaining -= got;
    if (remaining == 0 && got < want) break;
  }
  s.out.committed += headSize + size;
  return true;
}

void closeChunkFile(Compilation& c) {
  ChunkOutput& out = c.state.out;
  if (!out.file.isOpen()) return;
  if (!out.file.close()) c.errorHere("cannot close chunk file " + quoted(out.name));
}
