// Stands for the game: loads the chunk file that the chunk_file rule packed
// with the reader library, and prints each record's id, kind and payload
// (each payload here is a line of text); each record is found, too, by the
// constant of the header that the rule wrote.
#include <chunkfile/archive.h>
#include <chunkfile/mapped_file.h>
#include <chunkfile/record_reader.h>

#include <iostream>
#include <string>
#include <string_view>

#include "assets.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  chunkfile::MappedFile file;
  std::string error;
  if (!file.open(argv[1], error)) {
    std::cerr << error << '\n';
    return 1;
  }
  chunkfile::Archive archive;
  if (!archive.open(argv[1], error)) {
    std::cerr << error << '\n';
    return 1;
  }
  for (const chunkfile::RecordName& name : {assets::hero, assets::jump, assets::level1}) {
    if (!archive.find(name, error)) {
      std::cerr << error << '\n';
      return 1;
    }
  }
  chunkfile::RecordReader reader(file.bytes());
  for (chunkfile::Record record; reader.next(record);) {
    const std::string_view payload(reinterpret_cast<const char*>(record.payload.data()),
                                   record.payload.size());
    std::cout << record.id << ' ' << static_cast<unsigned>(record.kind) << ' ' << payload;
  }
  return reader.failed() ? 1 : 0;
}
