#include "compiler/chunk_file_writer.h"
#include "compiler/quoted.h"

#include <cstring>

namespace {

// "WHAT 'NAME': REASON".
std::string failure(std::string_view what, std::string_view name, std::string_view reason) {
  std::string text(what);
  text.push_back(' ');
  text.append(quoted(name));
  text.append(": ");
  text.append(reason);
  return text;
}

}  // namespace

RecordHead makeRecordHead(const char* idField, const char* pathField, chunkfile::RecordKind kind,
                          std::uint64_t payloadSize, const unsigned char* properties) {
  const std::size_t propertySize = chunkfile::propertySize(kind);
  RecordHead head{};
  std::memcpy(head.bytes, idField, chunkfile::kIdFieldSize);
  std::memcpy(head.bytes + chunkfile::kIdFieldSize, pathField, chunkfile::kPathFieldSize);
  chunkfile::storeU32(head.bytes + chunkfile::kKindOffset, static_cast<std::uint32_t>(kind));
  chunkfile::storeU32(head.bytes + chunkfile::kLengthOffset,
                      static_cast<std::uint32_t>(payloadSize + propertySize));
  std::memcpy(head.bytes + chunkfile::kRecordHeadSize, properties, propertySize);
  head.size = chunkfile::kRecordHeadSize + propertySize;
  return head;
}

bool ChunkFileWriter::create(std::string_view name, const std::string& path,
                             const platform::FileIdentity& script, bool& opened,
                             std::string& error) {
  opened = false;
  committed_ = 0;
  if (!files_.createOutput(path, output_, error)) {
    error = failure("cannot create chunk file", name, error);
    output_ = platform::OutputFile();
    return false;
  }
  if (script.is(output_.busy.replaced)) {
    files_.discardOutput(output_);
    output_ = platform::OutputFile();
    error = failure("cannot create chunk file", name, "it is the script");
    return false;
  }
  opened = true;
  name_ = name;
  // Written in place over old bytes, the file is cut only once the magic
  // is in: a failure before then keeps what it held.
  const platform::ConstBuffer magic{chunkfile::kMagic, chunkfile::kMagicSize};
  if (!files_.writeAll(output_.file, &magic, 1, error) ||
      (output_.holdsOldBytes && !files_.truncateTo(output_.file, chunkfile::kMagicSize, error))) {
    error = failure("cannot write chunk file", name_, error);
    files_.discardOutput(output_);
    output_ = platform::OutputFile();
    return false;
  }
  committed_ = chunkfile::kMagicSize;
  return true;
}

bool ChunkFileWriter::append(const RecordHead& head, const platform::File& source,
                             std::uint64_t payloadSize, std::string_view sourceName,
                             std::string& error) {
  if (!copyBuffer_) copyBuffer_.reset(new unsigned char[kCopyBufferSize]);
  unsigned char* buffer = copyBuffer_.get();

  // Each read asks for one byte more than the payload has left: a source
  // that grew shows itself, and a short read at the expected end is the end
  // of the source, with no read of 0 bytes to confirm it. The head goes out
  // with the first piece of payload in one write.
  std::uint64_t remaining = payloadSize;
  bool headWritten = false;
  for (;;) {
    const std::size_t want =
        remaining < kCopyBufferSize ? static_cast<std::size_t>(remaining) + 1 : kCopyBufferSize;
    std::size_t got = 0;
    if (!files_.readSome(source, buffer, want, got, error)) {
      error = failure("cannot read source", sourceName, error);
      return false;
    }
    if (got > remaining || (got == 0 && remaining != 0)) {
      error = "source " + quoted(sourceName) + " changed size while it was packed";
      return false;
    }
    const platform::ConstBuffer pieces[] = {{head.bytes, headWritten ? 0 : head.size},
                                            {buffer, got}};
    if (!files_.writeAll(output_.file, pieces, 2, error)) {
      error = failure("cannot write chunk file", name_, error);
      return false;
    }
    headWritten = true;
    remaining -= got;
    if (remaining == 0 && got < want) break;
  }
  committed_ += head.size + payloadSize;
  return true;
}

bool ChunkFileWriter::rollBack(std::string& error) {
  if (files_.truncateTo(output_.file, committed_, error)) return true;
  error = "cannot cut chunk file " + quoted(name_) + " back to its last whole record: " + error +
          "; it is closed";
  if (output_.mode != platform::OutputFile::Mode::InPlace) {
    // Not yet in place: dropped whole, so its target keeps its old bytes
    // rather than take a partial record.
    files_.discardOutput(output_);
    error += " and its target left as it was";
  } else {
    // Written in place, it keeps what it holds.
    bool closed = true;
    std::string moveError;
    if (!files_.commitOutput(output_, closed, moveError)) error += ": " + moveError;
  }
  output_ = platform::OutputFile();
  return false;
}

void ChunkFileWriter::discard() {
  if (!isOpen()) return;
  files_.discardOutput(output_);
  output_ = platform::OutputFile();
}

bool ChunkFileWriter::close(std::string& error) {
  if (!isOpen()) return true;
  bool closed = true;
  const bool moved = files_.commitOutput(output_, closed, error);
  output_ = platform::OutputFile();
  if (!moved) {
    error = "cannot move chunk file " + quoted(name_) + " over its target: " + error;
    return false;
  }
  if (closed) return true;
  error = "cannot close chunk file " + quoted(name_);
  return false;
}
