// The example pack (tests/golden/game.chk) linked into this program by
// chunkc_embed_chunk_file, read with no chunk file on disk: each record's
// payload is checked against its source in ASSETS_DIR.
//
//   embedded_pack_test ASSETS_DIR
//
// Prints one line per failed check and exits 1 if there was any.
#include <chunkc_embedded/game.h>
#include <chunkfile/archive.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  chunkfile::Archive archive;
  std::string error;
  if (!archive.openImage(chunkc_embedded::game(), "embedded game.chk", error)) {
    std::printf("%s\n", error.c_str());
    return 1;
  }
  const struct {
    chunkfile::RecordName name;
    const char* source;
  } records[] = {
      {{"hero", chunkfile::RecordKind::Picture, 0}, "hero.bmp"},
      {{"glow", chunkfile::RecordKind::Picture, 1}, "glow.bmp"},
      {{"jump", chunkfile::RecordKind::Wave, 2}, "jump.wav"},
      {{"level1", chunkfile::RecordKind::Data, 3}, "level1.dat"},
  };
  int failures = 0;
  if (archive.count() != 4) {
    std::printf("%zu records, not 4\n", archive.count());
    ++failures;
  }
  for (const auto& r : records) {
    const auto record = archive.find(r.name, error);
    const std::string expected = readFile(std::string(argv[1]) + "/" + r.source);
    if (!record) {
      std::printf("%s\n", error.c_str());
      ++failures;
    } else if (expected.empty() ||
               std::string(record->payload.begin(), record->payload.end()) != expected) {
      std::printf("%s: the payload is not %s\n", std::string(r.name.id).c_str(), r.source);
      ++failures;
    }
  }
  // In the program's read-only data, where the image starts as a chunk
  // file does; the reader needs no alignment, the symbol has some.
  const auto bytes = chunkc_embedded::game();
  if (bytes.size() < 4 || bytes[0] != 'C' || bytes[3] != 'K' ||
      reinterpret_cast<std::uintptr_t>(bytes.data()) % 16 != 0) {
    std::printf("the embedded image does not start as a chunk file on a 16-byte boundary\n");
    ++failures;
  }
  return failures == 0 ? 0 : 1;
}
