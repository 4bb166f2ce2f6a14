// Fuzzes the index file reader with any chunk file image and any index over
// it, as a stale, damaged or hostile index. The input is one byte of mode,
// two bytes (little-endian) of the image's length, the image, and the rest:
//   mode even: the index that makeIndex writes for the records the walk
//              finds, with the rest XORed over it byte by byte;
//   mode odd:  the rest as the index.
// The harness then writes the image's size and the right checksum into the
// index, so that mutations reach the checks behind those two.
//
// Whatever the bytes, readIndex reads nothing outside them (the sanitizers
// see to that), allocates in proportion to the input, and an index that it
// accepts hands out offsets of record heads inside the image, at which find
// answers only with a record of the id asked for. The index of a whole
// file, unchanged, reads back as the walk's records.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "allocation_watch.h"
#include "chunkfile/index_file.h"
#include "chunkfile/record_reader.h"
#include "chunkfile/record_table.h"

namespace {

using fuzz::AllocationWatch;
using fuzz::watch;

[[noreturn]] void fail(const std::string& what) {
  fuzz::fail("index file fuzzer", what);
}

struct Walk {
  chunkfile::RecordTable table{0};
  bool whole = false;
};

Walk walk(chunkfile::Bytes image) {
  Walk w;
  chunkfile::RecordReader reader(image);
  for (chunkfile::Record r; reader.next(r);) w.table.add(r.offset, r.id);
  w.table.finish(image);
  w.whole = !reader.failed();
  return w;
}

// Writes the image's size and the checksum into an index long enough to hold them.
void fixUp(std::string& index, chunkfile::Bytes image) {
  if (index.size() < chunkfile::kIndexHeadSize) return;
  auto* bytes = reinterpret_cast<unsigned char*>(index.data());
  chunkfile::storeU64(bytes + 8, image.size());
  chunkfile::storeU64(bytes + 32,
                      chunkfile::indexChecksum({bytes + chunkfile::kIndexHeadSize,
                                                index.size() - chunkfile::kIndexHeadSize}));
}

// The index the input asks for (see above), its size and checksum made right.
std::string indexFor(const std::uint8_t* data, const std::string& rest, chunkfile::Bytes image,
                     const Walk& walked) {
  std::string index;
  if ((data[0] & 1) == 0) {
    chunkfile::FileStamp stamp;
    stamp.size = image.size();
    stamp.modified = 1;
    index = chunkfile::makeIndex(walked.table, image, stamp);
    for (std::size_t i = 0; i < rest.size() && i < index.size(); ++i) {
      index[i] = static_cast<char>(index[i] ^ rest[i]);
    }
  } else {
    index = rest;
  }
  fixUp(index, image);
  return index;
}

// An index that was accepted hands out offsets of heads inside the image,
// and find answers only with a record of the id asked for.
void checkAccepted(const chunkfile::RecordTable& table, chunkfile::Bytes image) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    const std::uint64_t offset = table.offset(i);
    if (offset > image.size() || image.size() - offset < chunkfile::kRecordHeadSize) {
      fail("an offset outside the image");
    }
    const std::string_view id = chunkfile::idAt(image, offset);
    const std::optional<std::size_t> found = table.find(image, id);
    if (found && chunkfile::idAt(image, table.offset(*found)) != id) {
      fail("find answers with another id");
    }
  }
}

// Unchanged, the index of a whole file is the walk's.
void checkSameAsWalk(const chunkfile::RecordTable& table, chunkfile::Bytes image,
                     const Walk& walked) {
  if (table.size() != walked.table.size()) fail("another count than the walk's");
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table.offset(i) != walked.table.offset(i)) fail("another offset than the walk's");
    const std::string_view id = chunkfile::idAt(image, table.offset(i));
    if (table.find(image, id) != walked.table.find(image, id)) {
      fail("another first record of an id than the walk's");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  fuzz::installAllocationWatch();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::size_t imageSize = std::min<std::size_t>(data[1] | (data[2] << 8), size - 3);
  // Copies of their own sizes, so that a read past either end is caught.
  const std::vector<unsigned char> image(data + 3, data + 3 + imageSize);
  const std::string rest(reinterpret_cast<const char*>(data) + 3 + imageSize, size - 3 - imageSize);
  const chunkfile::Bytes imageBytes(image.data(), image.size());
  const Walk walked = walk(imageBytes);
  const std::string index = indexFor(data, rest, imageBytes, walked);
  const std::vector<unsigned char> indexCopy(index.begin(), index.end());
  chunkfile::FileStamp stamp;
  stamp.size = image.size();
  if (index.size() >= 24)
    stamp.modified = static_cast<std::int64_t>(chunkfile::loadU64(indexCopy.data() + 16));
  const bool unchanged =
      (data[0] & 1) == 0 && walked.whole && rest.find_first_not_of('\0') == std::string::npos;

  chunkfile::RecordTable table(0x5eed);
  std::string why;
  AllocationWatch& w = watch();
  w.largest = 0;
  w.watching = true;
  const bool used =
      chunkfile::readIndex({indexCopy.data(), indexCopy.size()}, imageBytes, stamp, table, why);
  w.watching = false;
  if (w.largest > 4 * size + 512) {
    fail("an allocation of " + std::to_string(w.largest) + " bytes for " + std::to_string(size) +
         " bytes of input");
  }
  if (!used) {
    if (why.empty() || table.size() != 0) fail("refused without a reason, or not untouched");
    if (unchanged) fail("the index of a whole file is refused: " + why);
    return 0;
  }
  checkAccepted(table, imageBytes);
  if (unchanged) checkSameAsWalk(table, imageBytes, walked);
  return 0;
}
