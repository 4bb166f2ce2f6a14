#include "output/chunk_file_writer.h"

#include "compiler/quote.h"

#include <cstring>

namespace {

// "WHAT 'NAME': REASON".
std::string failure(std::string_view what, std::string_view name, std::string_view reason) {
  std::string text(what);
  text.push_back(' ');
  text.append(quote(name));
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

ChunkFileWriter::Start ChunkFileWriter::create(std::string_view name, const std::string& path,
                                               const platform::FileIdentity& script,
                                               std::string& error) {
  committed_ = 0;
  std::optional<platform::OutputFile> created = disk_.createOutput(path, error);
  if (!created) {
    error = failure("cannot create chunk file", name, error);
    return Start::Failed;
  }
  if (script.is(created->busy.replaced)) {
    disk_.discardOutput(*created);
    error = failure("cannot create chunk file", name, "it is the script");
    return Start::Failed;
  }
  output_ = std::move(*created);
  name_ = name;
  // Written in place over old bytes, the file is cut only once the magic
  // is in: a failure before then keeps what it held.
  const platform::ConstBuffer magic{chunkfile::kMagic, chunkfile::kMagicSize};
  if (!disk_.writeAll(output_.file, &magic, 1, error) ||
      (output_.holdsOldBytes && !disk_.truncateTo(output_.file, chunkfile::kMagicSize, error))) {
    error = failure("cannot write chunk file", name_, error);
    disk_.discardOutput(output_);
    output_ = platform::OutputFile();
    return Start::FailedWhenOpened;
  }
  committed_ = chunkfile::kMagicSize;
  return Start::Created;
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
    const std::optional<std::size_t> read = disk_.readSome(source, buffer, want, error);
    if (!read) {
      error = failure("cannot read source", sourceName, error);
      return false;
    }
    const std::size_t got = *read;
    if (got > remaining || (got == 0 && remaining != 0)) {
      error = "source " + quote(sourceName) + " changed size while it was packed";
      return false;
    }
    const platform::ConstBuffer pieces[] = {{head.bytes, headWritten ? 0 : head.size},
                                            {buffer, got}};
    if (!disk_.writeAll(output_.file, pieces, 2, error)) {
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
  if (disk_.truncateTo(output_.file, committed_, error)) return true;
  error = "cannot cut chunk file " + quote(name_) + " back to its last whole record: " + error +
          "; it is closed";
  if (output_.mode != platform::OutputFile::Mode::InPlace) {
    // Not yet in place: dropped whole, so its target keeps its old bytes
    // rather than take a partial record.
    disk_.discardOutput(output_);
    error += " and its target left as it was";
  } else {
    // Written in place, it keeps what it holds.
    std::string moveError;
    if (disk_.commitOutput(output_, moveError) == platform::Commit::Failed)
      error += ": " + moveError;
  }
  output_ = platform::OutputFile();
  return false;
}

void ChunkFileWriter::discard() {
  if (!isOpen()) return;
  disk_.discardOutput(output_);
  output_ = platform::OutputFile();
}

bool ChunkFileWriter::close(std::string& error) {
  if (!isOpen()) return true;
  const platform::Commit commit = disk_.commitOutput(output_, error);
  output_ = platform::OutputFile();
  switch (commit) {
    case platform::Commit::Moved: return true;
    case platform::Commit::MovedUnclosed:
      error = "cannot close chunk file " + quote(name_);
      return false;
    case platform::Commit::Failed:
      error = "cannot move chunk file " + quote(name_) + " over its target: " + error;
      return false;
  }
  return false;
}
