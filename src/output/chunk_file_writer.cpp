#include "output/chunk_file_writer.h"

#include "compiler/quote.h"

#include <algorithm>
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

// Whether a commit of the chunk file `name` went well; if not, why, in
// `error`.
bool commitMessage(platform::Commit commit, std::string_view name, std::string& error) {
  switch (commit) {
    case platform::Commit::Moved: return true;
    case platform::Commit::MovedUnclosed:
      error = "cannot close chunk file " + quote(name);
      return false;
    case platform::Commit::Failed:
      error = "cannot move chunk file " + quote(name) + " over its target: " + error;
      return false;
  }
  return false;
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

ChunkFileWriter::~ChunkFileWriter() {
  // Not closed (the run ended early): nothing of it is kept.
  if (isOpen()) disk_.discardOutput(output_);
  for (platform::OutputFile& finished : finished_) disk_.discardOutput(finished);
}

ChunkFileWriter::Append ChunkFileWriter::append(const RecordHead& head,
                                                const platform::File& source,
                                                std::uint64_t payloadSize,
                                                std::string_view sourceName, std::string& error) {
  if (!copyBuffer_) copyBuffer_.reset(new unsigned char[kCopyBufferSize]);
  // A record that fits the buffer waits there with the ones before it, so
  // that many small records go out in one write; one that does not is
  // written as it is read, after them. Room for one byte more than the
  // payload: see readPayload.
  const std::uint64_t recordSize = head.size + payloadSize;
  if (pending_ + recordSize + 1 > kCopyBufferSize && !flush(error)) {
    error = droppedMessage("writing it failed: " + std::move(error));
    drop();
    return Append::ChunkFileDropped;
  }
  if (recordSize + 1 <= kCopyBufferSize) {
    unsigned char* at = copyBuffer_.get() + pending_;
    std::memcpy(at, head.bytes, head.size);
    if (!readPayload(source, at + head.size, static_cast<std::size_t>(payloadSize), sourceName,
                     error))
      return Append::SourceFailed;  // not in the buffer: the chunk file goes on without it
    pending_ += static_cast<std::size_t>(recordSize);
    committed_ += recordSize;
    return Append::Done;
  }
  return appendLarge(head, source, payloadSize, sourceName, error);
}

bool ChunkFileWriter::readPayload(const platform::File& source, unsigned char* to, std::size_t size,
                                  std::string_view sourceName, std::string& error) {
  // Each read asks for one byte more than the payload has left: a source
  // that grew shows itself, and a short read at the expected end is the end
  // of the source, with no read of 0 bytes to confirm it.
  std::size_t filled = 0;
  for (;;) {
    const std::size_t want = size - filled + 1;
    const std::optional<std::size_t> read = disk_.readSome(source, to + filled, want, error);
    if (!read || *read > size - filled || (*read == 0 && filled != size)) {
      error = read ? "source " + quote(sourceName) + " changed size while it was packed"
                   : failure("cannot read source", sourceName, error);
      return false;
    }
    filled += *read;
    if (filled == size && *read < want) return true;
  }
}

ChunkFileWriter::Append ChunkFileWriter::appendLarge(const RecordHead& head,
                                                     const platform::File& source,
                                                     std::uint64_t payloadSize,
                                                     std::string_view sourceName,
                                                     std::string& error) {
  // As readPayload, a buffer at a time; the head goes out with the first
  // piece of payload in one write.
  unsigned char* buffer = copyBuffer_.get();
  std::uint64_t remaining = payloadSize;
  bool headWritten = false;
  for (;;) {
    const std::size_t want =
        remaining < kCopyBufferSize ? static_cast<std::size_t>(remaining) + 1 : kCopyBufferSize;
    const std::optional<std::size_t> read = disk_.readSome(source, buffer, want, error);
    if (!read || *read > remaining || (*read == 0 && remaining != 0)) {
      error = read ? "source " + quote(sourceName) + " changed size while it was packed"
                   : failure("cannot read source", sourceName, error);
      // Nothing of the record stays: the chunk file goes on without it.
      std::string cutError;
      if (!headWritten || disk_.truncateTo(output_.file, committed_, cutError))
        return Append::SourceFailed;
      error += "; " + droppedMessage("cutting the record away failed: " + cutError);
      drop();
      return Append::ChunkFileDropped;
    }
    const std::size_t got = *read;
    const platform::ConstBuffer pieces[] = {{head.bytes, headWritten ? 0 : head.size},
                                            {buffer, got}};
    if (!disk_.writeAll(output_.file, pieces, 2, error)) {
      error = droppedMessage("writing it failed: " + std::move(error));
      drop();
      return Append::ChunkFileDropped;
    }
    headWritten = true;
    remaining -= got;
    if (remaining == 0 && got < want) break;
  }
  committed_ += head.size + payloadSize;
  return Append::Done;
}

bool ChunkFileWriter::flush(std::string& error) {
  if (pending_ == 0) return true;
  const platform::ConstBuffer records{copyBuffer_.get(), pending_};
  if (!disk_.writeAll(output_.file, &records, 1, error)) return false;
  pending_ = 0;
  return true;
}

std::string ChunkFileWriter::droppedMessage(const std::string& why) const {
  std::string what;
  if (output_.mode == platform::OutputFile::Mode::InPlace) {
    what = " is closed at its last whole record: ";
  } else if (output_.busy.replaced.known) {
    what = " keeps its last good bytes: ";
  } else {
    what = " is not created: ";
  }
  return "chunk file " + quote(name_) + what + why;
}

void ChunkFileWriter::drop() {
  if (output_.mode == platform::OutputFile::Mode::InPlace) {
    // Its old bytes are gone already: it keeps the whole records it holds
    // (those still waiting in the buffer never reach it). A device cannot
    // be cut, and needs not be.
    std::string ignored;
    (void)disk_.truncateTo(output_.file, committed_ - pending_, ignored);
    (void)disk_.commitOutput(output_, ignored);
  } else {
    disk_.discardOutput(output_);
  }
  output_ = platform::OutputFile();
  pending_ = 0;
}

bool ChunkFileWriter::close(std::string& error) {
  if (!isOpen()) return true;
  if (!flush(error)) {
    error = droppedMessage("writing it failed: " + std::move(error));
    drop();
    return false;
  }
  if (deferCommits_ && output_.mode != platform::OutputFile::Mode::InPlace) {
    disk_.releaseOutput(output_);
    finished_.push_back(std::move(output_));
    finishedNames_.push_back(name_);
    output_ = platform::OutputFile();
    return true;
  }
  const platform::Commit commit = disk_.commitOutput(output_, error);
  if (commit != platform::Commit::Failed) noteReplaced(output_);
  output_ = platform::OutputFile();
  return commitMessage(commit, name_, error);
}

void ChunkFileWriter::noteReplaced(const platform::OutputFile& output) {
  if (output.mode == platform::OutputFile::Mode::InPlace) return;
  const std::string& busyName = output.busy.name;
  if (std::find(replaced_.begin(), replaced_.end(), busyName) == replaced_.end())
    replaced_.push_back(busyName);
}

std::vector<std::string> ChunkFileWriter::finish(bool commit) {
  std::vector<std::string> errors;
  for (std::size_t i = 0; i < finished_.size(); ++i) {
    if (!commit) {
      disk_.discardOutput(finished_[i]);
      continue;
    }
    std::string error;
    const platform::Commit done = disk_.commitOutput(finished_[i], error);
    if (done != platform::Commit::Failed) noteReplaced(finished_[i]);
    if (!commitMessage(done, finishedNames_[i], error)) errors.push_back(error);
  }
  finished_.clear();
  finishedNames_.clear();
  return errors;
}
