/* Stands for a game written in C: loads the chunk file with the installed
 * shared library and prints each record's id, kind and payload, then the
 * opacity of the picture "hero". */
#include <chunkfile/chunkfile.h>

#include <stdio.h>

int main(int argc, char **argv) {
  char error[256];
  chunkfile_archive *assets;
  chunkfile_record record;
  chunkfile_picture hero;
  size_t i;
  if (argc != 2) return 2;
  assets = chunkfile_open(argv[1], error, sizeof error);
  if (assets == NULL) {
    fprintf(stderr, "%s\n", error);
    return 1;
  }
  for (i = 0; chunkfile_at(assets, i, &record); ++i) {
    printf("%.*s %u ", (int)record.id_size, record.id, (unsigned)record.kind);
    fwrite(record.payload, 1, (size_t)record.payload_size, stdout);
    printf("\n");
  }
  if (!chunkfile_find(assets, "hero", &record) || !chunkfile_picture_of(&record, &hero)) return 1;
  printf("hero opacity %.2f\n", (double)hero.opacity);
  chunkfile_close(assets);
  return 0;
}
