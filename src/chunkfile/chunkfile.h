/* The chunk file reader library for C (C99) and for any language that
 * calls C: C#, Rust, Lua, Python through ctypes, engines on C++17. It opens
 * chunk files that chunkc packs, finds records by id in constant time on
 * average, reloads a file that was replaced and says which ids changed,
 * and lays patch packs over a shipped pack.
 *
 *   char error[256];
 *   chunkfile_archive *assets = chunkfile_open("game.chk", error, sizeof error);
 *   chunkfile_record hero;
 *   if (assets && chunkfile_find(assets, "hero", &hero)) upload(hero.payload, hero.payload_size);
 *   chunkfile_close(assets);
 *
 * Shared library: libchunkfile.so (chunkfile.dll on Windows); the static
 * libchunkfile.a holds the same functions. No function throws, aborts or
 * reads outside the file, whatever bytes it holds. Texts are raw bytes
 * with no declared encoding, as chunkc copies them from the script.
 *
 * A record's pointers point into the loaded file and are valid until the
 * handle they came from is closed or reloads a new file. To keep reading a
 * file's records across a reload (a sound still playing from its payload),
 * take a second handle on it with chunkfile_snapshot() first. Several
 * threads may read through one handle at once; closing or reloading it
 * needs the caller's lock. */
#ifndef CHUNKFILE_CHUNKFILE_H
#define CHUNKFILE_CHUNKFILE_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32) && defined(CHUNKFILE_BUILDING_DLL)
#define CHUNKFILE_API __declspec(dllexport)
#elif defined(__GNUC__)
#define CHUNKFILE_API __attribute__((visibility("default")))
#else
#define CHUNKFILE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* A loaded chunk file. */
typedef struct chunkfile_archive chunkfile_archive;
/* Chunk files laid over each other: a later file's record overrides an
 * earlier file's record with the same id. */
typedef struct chunkfile_set chunkfile_set;

/* A record's kind. */
enum { CHUNKFILE_DATA = 0, CHUNKFILE_PICTURE = 1, CHUNKFILE_WAVE = 2 };

typedef struct chunkfile_record {
  size_t index;  /* 0 for the first record of its file */
  uint32_t kind; /* 0 data, 1 picture, 2 wave */
  /* The id: id_size bytes up to the NUL of the 128-byte id field; a NUL
   * follows them unless the id fills its field. */
  const char* id;
  size_t id_size;
  /* The source path as the script wrote it: up to the NUL, or all 128
   * bytes (then with no NUL after them). */
  const char* path;
  size_t path_size;
  /* The raw property image: 148 bytes (picture), 32 (wave) or none (data);
   * chunkfile_picture_of and chunkfile_wave_of decode it. */
  const unsigned char* properties;
  size_t properties_size;
  /* The payload, the source file's bytes, in place in the file. */
  const unsigned char* payload;
  uint64_t payload_size;
} chunkfile_record;

/* A picture's properties (see docs/format.md). */
typedef struct chunkfile_picture {
  uint32_t flags;      /* 0x04 layer type set, 0x08 opacity set, 0x20 colour key set */
  uint32_t layer_type; /* 0 normal, 1 light, 2 dark, 4 addition */
  float opacity;
  uint32_t color_key;
  uint32_t sysmem; /* 1: keep in system memory */
} chunkfile_picture;

/* A wave's properties. */
typedef struct chunkfile_wave {
  double volume;
  double balance; /* negative left, positive right */
  uint32_t loop;  /* 1: loop */
} chunkfile_wave;

/* The ids a reload changed, so that a game loads only those again; each
 * list a count of NUL-terminated ids. Changed: in kind, in the properties
 * of the record's kind, or in payload. Free with chunkfile_changes_free. */
typedef struct chunkfile_changes {
  const char* const* added;
  size_t added_count;
  const char* const* removed;
  size_t removed_count;
  const char* const* changed;
  size_t changed_count;
} chunkfile_changes;

/* What a reload did. */
enum {
  CHUNKFILE_REFUSED = -1,  /* the new file cannot be loaded or is damaged: the old stays */
  CHUNKFILE_UNCHANGED = 0, /* the file is the one last looked at */
  CHUNKFILE_RELOADED = 1   /* a new file is loaded */
};

/* Opening and closing. NULL on failure, with a message in error
 * (NUL-terminated, cut to error_size; error may be NULL). A damaged file
 * is a failure, its message naming the record and offset of the damage. */
CHUNKFILE_API chunkfile_archive* chunkfile_open(const char* path, char* error, size_t error_size);
/* Over a chunk file image in memory (embedded in the program, say), which
 * must stay valid until every handle on it is closed. */
CHUNKFILE_API chunkfile_archive* chunkfile_open_memory(const void* image, size_t size, char* error,
                                                       size_t error_size);
/* A second handle on the file that `archive` has loaded, which keeps that
 * file (and the records read from it) valid until it is closed, whatever
 * `archive` reloads meanwhile. NULL when out of memory. */
CHUNKFILE_API chunkfile_archive* chunkfile_snapshot(const chunkfile_archive* archive);
/* Closes a handle; NULL is ignored. */
CHUNKFILE_API void chunkfile_close(chunkfile_archive* archive);

/* Records. chunkfile_at and chunkfile_find return 1 and fill `record`, or 0. */
CHUNKFILE_API size_t chunkfile_count(const chunkfile_archive* archive);
CHUNKFILE_API int chunkfile_at(const chunkfile_archive* archive, size_t index,
                               chunkfile_record* record);
/* The first record whose id is `id` (a NUL-terminated text). */
CHUNKFILE_API int chunkfile_find(const chunkfile_archive* archive, const char* id,
                                 chunkfile_record* record);
/* The record at `index` when its id is `id` (a NUL-terminated text) and its
 * kind is `kind`: what a table of records made at build time (as chunkc
 * --header makes for C++) finds in constant time. 0, with a message in
 * error, when the record there is another: the table is stale for this
 * file. */
CHUNKFILE_API int chunkfile_at_named(const chunkfile_archive* archive, size_t index, const char* id,
                                     uint32_t kind, chunkfile_record* record, char* error,
                                     size_t error_size);
/* Ids that more than one record has: how many, and the record that
 * chunkfile_find gives for the n-th of them (0 for the first). */
CHUNKFILE_API size_t chunkfile_duplicate_count(const chunkfile_archive* archive);
CHUNKFILE_API int chunkfile_duplicate_at(const chunkfile_archive* archive, size_t n,
                                         chunkfile_record* record);

/* Decoded properties: 1 and `out` filled when the record is of that kind, else 0. */
CHUNKFILE_API int chunkfile_picture_of(const chunkfile_record* record, chunkfile_picture* out);
CHUNKFILE_API int chunkfile_wave_of(const chunkfile_record* record, chunkfile_wave* out);

/* Reloads. chunkfile_reload_if_changed loads the file at the archive's
 * path again when another file was moved over it or its size or time
 * changed; chunkfile_reload loads it whatever the file seems. A file
 * refused is not looked at again until it changes. On CHUNKFILE_RELOADED,
 * *changes (when `changes` is not NULL) lists what changed; it is NULL
 * otherwise. */
CHUNKFILE_API int chunkfile_reload_if_changed(chunkfile_archive* archive,
                                              chunkfile_changes** changes, char* error,
                                              size_t error_size);
CHUNKFILE_API int chunkfile_reload(chunkfile_archive* archive, chunkfile_changes** changes,
                                   char* error, size_t error_size);
/* Frees a change list; NULL is ignored. */
CHUNKFILE_API void chunkfile_changes_free(chunkfile_changes* changes);

/* Archive sets: the shipped pack first, then patches and mods. NULL when
 * out of memory. */
CHUNKFILE_API chunkfile_set* chunkfile_set_new(void);
CHUNKFILE_API void chunkfile_set_close(chunkfile_set* set);
/* Opens a chunk file as the newest member: 1, or 0 with a message (a
 * damaged file is not added at all). */
CHUNKFILE_API int chunkfile_set_add(chunkfile_set* set, const char* path, char* error,
                                    size_t error_size);
/* The same over an image in memory, which must outlive the set. */
CHUNKFILE_API int chunkfile_set_add_memory(chunkfile_set* set, const void* image, size_t size,
                                           char* error, size_t error_size);
CHUNKFILE_API size_t chunkfile_set_size(const chunkfile_set* set);
/* The record of the newest member that has `id`: 1, with `record` filled
 * and *member (when not NULL) the member it came from (0 for the first
 * added), or 0. */
CHUNKFILE_API int chunkfile_set_find(const chunkfile_set* set, const char* id,
                                     chunkfile_record* record, size_t* member);
/* Reloads each member whose file was replaced; the changes are those of
 * the set's answers. CHUNKFILE_RELOADED when any member reloaded (error
 * then still names the members that refused a file, if any). */
CHUNKFILE_API int chunkfile_set_reload_if_changed(chunkfile_set* set, chunkfile_changes** changes,
                                                  char* error, size_t error_size);

#ifdef __cplusplus
}
#endif

#endif
