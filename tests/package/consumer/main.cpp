// Stands for the game: loads the chunk file with the installed reader
// library and prints each record's id, kind and payload.
#include <chunkfile/mapped_file.h>
#include <chunkfile/record_reader.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  chunkfile::MappedFile file;
  std::string error;
  if (!file.open(argv[1], error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  chunkfile::RecordReader reader(file.bytes());
  chunkfile::Record record;
  while (reader.next(record)) {
    const std::string payload(reinterpret_cast<const char*>(record.payload.data()),
                              record.payload.size());
    std::printf("%.*s %u %s\n", static_cast<int>(record.id.size()), record.id.data(),
                static_cast<unsigned>(record.kind), payload.c_str());
  }
  return reader.failed() ? 1 : 0;
}
