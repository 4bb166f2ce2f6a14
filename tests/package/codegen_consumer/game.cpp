// Stands for the game: opens the chunk file it is given and finds each
// record by the constant the generated header names it by, or says why not.
#include <chunkfile/archive.h>

#include <cstdio>
#include <string>

#include "assets.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  chunkfile::Archive archive;
  std::string error;
  if (!archive.open(argv[1], error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  int status = 0;
  for (const chunkfile::RecordName& name : {assets::sprites::hero, assets::level}) {
    const auto record = archive.find(name, error);
    if (!record) {
      std::printf("%s\n", error.c_str());
      status = 1;
      continue;
    }
    const std::string payload(reinterpret_cast<const char*>(record->payload.data()),
                              record->payload.size());
    std::printf("%.*s %s\n", static_cast<int>(record->id.size()), record->id.data(),
                payload.c_str());
  }
  return status;
}
