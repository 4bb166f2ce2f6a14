/* The C interface, from C99: reads the example pack that chunkc packed,
 * field by field against the example's sources, from the file and from
 * memory; then reloads a copy of it replaced by a changed pack, and lays a
 * patch over it.
 *
 *   c_api_test PACK ASSETS_DIR SCRATCH_DIR
 *
 * Prints one line per failed check and exits 1 if there was any. */
#include <chunkfile/chunkfile.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Each failed CHECK adds one here; main's exit status is 1 when it ends above zero. */
static int failures = 0;

/* A failed check prints the file, line and condition text and carries on, so one run reports every
   failure; the do/while(0) lets it stand as one statement, even after an unbraced if. */
#define CHECK(condition)                                                             \
  do {                                                                               \
    if (!(condition)) {                                                              \
      (void)fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #condition); \
      ++failures;                                                                    \
    }                                                                                \
  } while (0)

/* A buffer from read_file, freed by the caller with free(); data stays NULL when the file could
   not be opened, sized or allocated. */
typedef struct bytes {
  unsigned char *data;
  size_t size;
} bytes;

/* Finds the size by seeking to the end, then reads into a buffer one byte larger, so an empty file
   still gets a non-NULL buffer; size holds what fread actually read. */
static bytes read_file(const char *path) {
  bytes b = {NULL, 0};
  FILE *file = fopen(path, "rb");
  long size;
  if (file == NULL) return b;
  if (fseek(file, 0, SEEK_END) == 0 && (size = ftell(file)) >= 0 && fseek(file, 0, SEEK_SET) == 0) {
    b.data = malloc((size_t)size + 1);
    if (b.data != NULL) b.size = fread(b.data, 1, (size_t)size, file);
  }
  (void)fclose(file);
  return b;
}

/* Returns 1 only when every byte was written and fclose succeeded; the file is closed even after a
   short write. */
static int write_file(const char *path, const unsigned char *data, size_t size) {
  FILE *file = fopen(path, "wb");
  int ok;
  if (file == NULL) return 0;
  ok = fwrite(data, 1, size, file) == size;
  return fclose(file) == 0 && ok;
}

/* snprintf cuts a joined path that does not fit in size, always ending it with a NUL. */
static void join(char *out, size_t size, const char *folder, const char *name) {
  (void)snprintf(out, size, "%s/%s", folder, name);
}

/* Record ids and paths come with their sizes, so the length is compared first: "hero" against the
   expected "her" differs by size, not by its bytes. */
static int text_is(const char *text, size_t size, const char *expected) {
  return size == strlen(expected) && memcmp(text, expected, size) == 0;
}

/* The example's records, in file order. */
static const struct {
  const char *id;
  unsigned kind;
  /* Path as the record stores it, with the script's backslashes. */
  const char *path;
  /* File name under ASSETS_DIR whose whole contents must equal the payload. */
  const char *source;
} expected[] = {
    {"hero", CHUNKFILE_PICTURE, "assets\\hero.bmp", "hero.bmp"},
    {"glow", CHUNKFILE_PICTURE, "assets\\glow.bmp", "glow.bmp"},
    {"jump", CHUNKFILE_WAVE, "assets\\jump.wav", "jump.wav"},
    {"level1", CHUNKFILE_DATA, "assets\\level1.dat", "level1.dat"},
};
/* Four records, so index 4 is the first one past the end. */
enum { RECORDS = sizeof expected / sizeof expected[0] };

/* Called for the archive opened from the file and again for the same bytes opened from memory;
   both must answer alike. */
static void check_example(const chunkfile_archive *archive, const char *assets) {
  size_t i;
  chunkfile_record record;
  chunkfile_picture picture;
  chunkfile_wave wave;
  CHECK(chunkfile_count(archive) == RECORDS);
  for (i = 0; i < RECORDS; ++i) {
    char source_path[1024];
    bytes source;
    join(source_path, sizeof source_path, assets, expected[i].source);
    source = read_file(source_path);
    CHECK(source.data != NULL);
    CHECK(chunkfile_find(archive, expected[i].id, &record) == 1);
    /* The table is in file order, so the record found for entry i sits at index i. */
    CHECK(record.index == i);
    CHECK(record.kind == expected[i].kind);
    CHECK(text_is(record.id, record.id_size, expected[i].id));
    CHECK(text_is(record.path, record.path_size, expected[i].path));
    CHECK(record.payload_size == source.size);
    /* The NULL test keeps memcmp from reading a buffer that was never read. */
    CHECK(source.data != NULL && memcmp(record.payload, source.data, source.size) == 0);
    free(source.data);
    CHECK(chunkfile_at(archive, i, &record) == 1);
    CHECK(text_is(record.id, record.id_size, expected[i].id));
  }
  CHECK(chunkfile_at(archive, RECORDS, &record) == 0);
  CHECK(chunkfile_find(archive, "nothing", &record) == 0);
  CHECK(chunkfile_find(archive, "", &record) == 0);
  CHECK(chunkfile_duplicate_count(archive) == 0);

  CHECK(chunkfile_find(archive, "glow", &record) == 1);
  CHECK(chunkfile_picture_of(&record, &picture) == 1);
  CHECK(picture.layer_type == 4 && picture.opacity == 0.5F && picture.color_key == 0xff00ff);
  CHECK(picture.sysmem == 1);
  /* glow is a picture, so asking for its wave properties fails with 0. */
  CHECK(chunkfile_wave_of(&record, &wave) == 0);
  CHECK(chunkfile_find(archive, "jump", &record) == 1);
  /* A wave's property image is 32 bytes, the same size the reload tests build by hand. */
  CHECK(record.properties_size == 32);
  CHECK(chunkfile_wave_of(&record, &wave) == 1);
  CHECK(wave.volume == 0.8 && wave.balance == 0.25 && wave.loop == 1);
  CHECK(chunkfile_picture_of(&record, &picture) == 0);

  /* By index and id, as a table made at build time names records. */
  {
    char stale[256];
    /* Index 2 holds jump as a wave, so this name matches; index 1 holds glow, so the next call
       fails and writes the stale-header text, and a kind of data at index 2 fails too. */
    CHECK(chunkfile_at_named(archive, 2, "jump", CHUNKFILE_WAVE, &record, stale, sizeof stale) == 1);
    CHECK(record.index == 2 && record.payload_size == 2044);
    CHECK(chunkfile_at_named(archive, 1, "jump", CHUNKFILE_WAVE, &record, stale, sizeof stale) == 0);
    CHECK(strstr(stale, ": record 1 is 'glow' (picture), not 'jump' (wave): ") != NULL);
    CHECK(chunkfile_at_named(archive, 2, "jump", CHUNKFILE_DATA, &record, stale, sizeof stale) == 0);
  }
}

static void check_failures(const bytes *pack) {
  char error[256];
  char small[8];
  chunkfile_archive *archive = chunkfile_open("no such file.chk", error, sizeof error);
  CHECK(archive == NULL);
  CHECK(strcmp(error, "no such file.chk: No such file or directory") == 0);
  /* An 8-byte buffer keeps the first 7 characters of the message and its NUL. */
  archive = chunkfile_open("no such file.chk", small, sizeof small);
  CHECK(archive == NULL && strcmp(small, "no such") == 0);
  CHECK(chunkfile_open("no such file.chk", NULL, 0) == NULL);
  /* Cut inside the last record: refused, with where it is damaged. */
  archive = chunkfile_open_memory(pack->data, pack->size - 1, error, sizeof error);
  CHECK(archive == NULL);
  CHECK(strstr(error, "memory image: record 3 at offset ") == error);
  /* Handles that are not there. */
  CHECK(chunkfile_count(NULL) == 0);
  CHECK(chunkfile_find(NULL, "hero", NULL) == 0);
  chunkfile_close(NULL);
  chunkfile_changes_free(NULL);
}

/* True when ids is empty and a is NULL, or when ids holds exactly the one id a. */
static int names(const char *const *ids, size_t count, const char *a) {
  return a == NULL ? count == 0 : count == 1 && strcmp(ids[0], a) == 0;
}

/* A copy of the pack at SCRATCH/live.chk, replaced by one whose level1
 * payload differs in its first byte; a snapshot keeps the old bytes. */
static void check_reload(const bytes *pack, const char *scratch) {
  char live[1024];
  char next[1024];
  char away[1024];
  char error[256];
  chunkfile_archive *archive;
  chunkfile_archive *old;
  chunkfile_changes *changes = NULL;
  chunkfile_record record;
  unsigned char first;
  join(live, sizeof live, scratch, "live.chk");
  join(next, sizeof next, scratch, "next.chk");
  CHECK(write_file(live, pack->data, pack->size));
  archive = chunkfile_open(live, error, sizeof error);
  CHECK(archive != NULL);
  if (archive == NULL) return;
  CHECK(chunkfile_reload_if_changed(archive, &changes, error, sizeof error) == CHUNKFILE_UNCHANGED);
  CHECK(changes == NULL);
  /* The snapshot holds the current file's bytes after the archive moves to a new one. */
  old = chunkfile_snapshot(archive);
  CHECK(chunkfile_find(old, "level1", &record) == 1);
  first = record.payload[0];
  record.payload = NULL;

  /* Flips the first byte of level1's 40-byte payload for the new pack, then flips it back so the
     buffer again matches the file. */
  pack->data[pack->size - 40] ^= 0xff; /* level1's 40 bytes end the file */
  CHECK(write_file(next, pack->data, pack->size));
  pack->data[pack->size - 40] ^= 0xff;
  /* Replaced as chunkc replaces it: on Windows a mapped file can be
   * renamed but not replaced, so the old file is renamed away first (and
   * C's rename() replaces no file everywhere). */
  join(away, sizeof away, scratch, "replaced.chk");
  (void)remove(away);
  /* Moving live away first, then next into its place, so each rename has no existing target to
     replace. */
  CHECK(rename(live, away) == 0);
  CHECK(rename(next, live) == 0);
  /* Only level1's payload differs, so it is the one changed id, with nothing added or removed. */
  CHECK(chunkfile_reload_if_changed(archive, &changes, error, sizeof error) == CHUNKFILE_RELOADED);
  CHECK(changes != NULL);
  if (changes != NULL) {
    CHECK(names(changes->changed, changes->changed_count, "level1"));
    CHECK(names(changes->added, changes->added_count, NULL));
    CHECK(names(changes->removed, changes->removed_count, NULL));
  }
  chunkfile_changes_free(changes);
  /* The archive now reads the flipped byte while the snapshot still reads the original one. */
  CHECK(chunkfile_find(archive, "level1", &record) == 1 && record.payload[0] == (first ^ 0xff));
  CHECK(chunkfile_find(old, "level1", &record) == 1 && record.payload[0] == first);
  chunkfile_close(old);

  /* A patch over it: overrides hero, adds bonus. */
  {
    chunkfile_set *set = chunkfile_set_new();
    /* Starts at a value no member has, so the checks below only pass if find sets it. */
    size_t member = 99;
    static const unsigned char id[4] = {'h', 'e', 'r', 'o'};
    static const unsigned char payload[5] = {'p', 'a', 't', 'c', 'h'};
    /* 4 magic bytes, a 264-byte head and a 5-byte payload; the initializer zeroes every byte after
       the magic. */
    unsigned char image[4 + 264 + 5] = {'C', 'H', 'N', 'K'};
    memcpy(image + 4, id, sizeof id); /* then a zero path, kind 0, length 5 */
    /* Byte 260 of the head carries the payload length of 5. */
    image[4 + 260] = 5;
    memcpy(image + 4 + 264, payload, sizeof payload);
    CHECK(set != NULL);
    CHECK(chunkfile_set_add(set, live, error, sizeof error) == 1);
    CHECK(chunkfile_set_add_memory(set, image, sizeof image, error, sizeof error) == 1);
    CHECK(chunkfile_set_size(set) == 2);
    /* The image was added second, so hero comes from member 1 and jump, which only the file has,
       from member 0. */
    CHECK(chunkfile_set_find(set, "hero", &record, &member) == 1 && member == 1);
    CHECK(record.payload_size == 5 && memcmp(record.payload, "patch", 5) == 0);
    CHECK(chunkfile_set_find(set, "jump", &record, &member) == 1 && member == 0);
    CHECK(chunkfile_set_add(set, "no such file.chk", error, sizeof error) == 0);
    /* Neither member changed since it was added, so nothing is reloaded. */
    CHECK(chunkfile_set_reload_if_changed(set, &changes, error, sizeof error) ==
          CHUNKFILE_UNCHANGED);
    chunkfile_set_close(set);
  }
  chunkfile_close(archive);
}

int main(int argc, char **argv) {
  char error[256] = "";
  bytes pack;
  chunkfile_archive *archive;
  /* Exit 2 for wrong usage, 1 for failed checks or a pack that will not open. */
  if (argc != 4) {
    (void)fprintf(stderr, "usage: c_api_test PACK ASSETS_DIR SCRATCH_DIR\n");
    return 2;
  }
  archive = chunkfile_open(argv[1], error, sizeof error);
  if (archive == NULL) {
    (void)fprintf(stderr, "cannot open %s: %s\n", argv[1], error);
    return 1;
  }
  check_example(archive, argv[2]);
  chunkfile_close(archive);

  pack = read_file(argv[1]);
  /* 5116 bytes, the same size the archive tests expect for this example pack. */
  CHECK(pack.data != NULL && pack.size == 5116);
  if (pack.data == NULL) return 1;
  /* pack.data stays allocated until after this archive is closed, since free comes later. */
  archive = chunkfile_open_memory(pack.data, pack.size, error, sizeof error);
  CHECK(archive != NULL);
  if (archive != NULL) check_example(archive, argv[2]);
  chunkfile_close(archive);
  check_failures(&pack);
  check_reload(&pack, argv[3]);
  free(pack.data);
  if (failures == 0) (void)printf("c_api_test: all checks passed\n");
  return failures == 0 ? 0 : 1;
}
