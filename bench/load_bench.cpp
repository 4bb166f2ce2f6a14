// Load benchmark of the reader library against PhysicsFS and GResource: each
// opens its pack of the same files and looks up every id, touching the first
// byte of each payload, as a game that loads all its assets at start does.
//
//   chunkfile_load_bench [--cold] [--open-only] [--runs N] DIR SYSTEM...
//   chunkfile_load_bench --write-index CHUNK_FILE
//
// DIR holds ids.txt (one id per line) and the packs: pack.chk (chunkc),
// indexed/pack.chk (the same, with the index that --write-index writes
// beside it), pack.zip (the same files, stored, for PhysicsFS) and
// pack.gresource (glib-compile-resources, uncompressed, each file under
// /pack/). SYSTEM is chunkfile, chunkfile-indexed, chunkfile-c (the C
// interface), physfs or gresource. --cold
// drops the page cache before every run (root only); --open-only times the
// open alone. Times run inside the process, after the libraries are set
// up and a first untimed run has paged in their code, and leave out closing
// the pack. Prints, per system, the median total (in milliseconds) with its open
// and lookup parts, the spread of the totals, and the heap the open pack
// holds (per id: the index of chunkfile, for instance).
#include <gio/gio.h>
#include <malloc.h>
#include <physfs.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "chunkfile/archive.h"
#include "chunkfile/chunkfile.h"

namespace {

struct Options {
  bool cold = false;
  bool openOnly = false;
  int runs = 5;
  std::string dir;
  std::vector<std::string> systems;
};

// One system under test: open the pack, look up every id (summing the first
// bytes, so that no read is optimised away), close it.
struct Loader {
  virtual ~Loader() = default;
  virtual bool open(const std::string& dir) = 0;
  virtual unsigned lookUpAll(const std::vector<std::string>& ids) = 0;
  virtual void close() = 0;
};

[[noreturn]] void die(const std::string& what) {
  (void)std::fprintf(stderr, "load bench: %s\n", what.c_str());
  std::exit(1);
}

struct ChunkfileLoader : Loader {
  explicit ChunkfileLoader(bool withIndex) : indexed(withIndex) {}
  bool indexed;
  chunkfile::Archive archive;
  bool open(const std::string& dir) override {
    std::string error;
    if (!archive.open(dir + (indexed ? "/indexed/pack.chk" : "/pack.chk"), error)) die(error);
    if (archive.indexed() != indexed) die("the index was used or not used: " + archive.indexNote());
    return true;
  }
  unsigned lookUpAll(const std::vector<std::string>& ids) override {
    unsigned sum = 0;
    for (const std::string& id : ids) {
      const std::optional<chunkfile::Record> record = archive.find(id);
      if (!record || record->payload.empty()) die("chunkfile: no " + id);
      sum += record->payload[0];
    }
    return sum;
  }
  void close() override { archive = {}; }
};

struct ChunkfileCLoader : Loader {
  chunkfile_archive* archive = nullptr;
  bool open(const std::string& dir) override {
    char error[256];
    archive = chunkfile_open((dir + "/pack.chk").c_str(), error, sizeof error);
    if (archive == nullptr) die(error);
    return true;
  }
  unsigned lookUpAll(const std::vector<std::string>& ids) override {
    unsigned sum = 0;
    chunkfile_record record;
    for (const std::string& id : ids) {
      if (chunkfile_find(archive, id.c_str(), &record) == 0 || record.payload_size == 0) {
        die("chunkfile-c: no " + id);
      }
      sum += record.payload[0];
    }
    return sum;
  }
  void close() override {
    chunkfile_close(archive);
    archive = nullptr;
  }
};

struct PhysfsLoader : Loader {
  std::string mounted;
  bool open(const std::string& dir) override {
    mounted = dir + "/pack.zip";
    if (PHYSFS_mount(mounted.c_str(), nullptr, 0) == 0) {
      die(std::string("physfs: ") + PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode()));
    }
    return true;
  }
  unsigned lookUpAll(const std::vector<std::string>& ids) override {
    unsigned sum = 0;
    for (const std::string& id : ids) {
      PHYSFS_File* file = PHYSFS_openRead(id.c_str());
      unsigned char first = 0;
      if (file == nullptr || PHYSFS_readBytes(file, &first, 1) != 1) die("physfs: no " + id);
      PHYSFS_close(file);
      sum += first;
    }
    return sum;
  }
  void close() override { PHYSFS_unmount(mounted.c_str()); }
};

struct GResourceLoader : Loader {
  GResource* resource = nullptr;
  bool open(const std::string& dir) override {
    GError* error = nullptr;
    resource = g_resource_load((dir + "/pack.gresource").c_str(), &error);
    if (resource == nullptr) die(std::string("gresource: ") + error->message);
    return true;
  }
  unsigned lookUpAll(const std::vector<std::string>& ids) override {
    unsigned sum = 0;
    std::string path = "/pack/";
    for (const std::string& id : ids) {
      path.resize(6);
      path += id;
      GBytes* bytes =
          g_resource_lookup_data(resource, path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
      gsize size = 0;
      const auto* data = static_cast<const unsigned char*>(
          bytes == nullptr ? nullptr : g_bytes_get_data(bytes, &size));
      if (data == nullptr || size == 0) die("gresource: no " + id);
      sum += data[0];
      g_bytes_unref(bytes);
    }
    return sum;
  }
  void close() override {
    g_resource_unref(resource);
    resource = nullptr;
  }
};

std::unique_ptr<Loader> loaderFor(const std::string& system) {
  if (system == "chunkfile") return std::make_unique<ChunkfileLoader>(false);
  if (system == "chunkfile-indexed") return std::make_unique<ChunkfileLoader>(true);
  if (system == "chunkfile-c") return std::make_unique<ChunkfileCLoader>();
  if (system == "physfs") return std::make_unique<PhysfsLoader>();
  if (system == "gresource") return std::make_unique<GResourceLoader>();
  die("no system " + system);
}

void dropPageCache() {
  ::sync();
  std::ofstream drop("/proc/sys/vm/drop_caches");
  drop << "3\n";
  drop.flush();
  if (!drop) die("cannot drop the page cache (needs root)");
}

std::size_t heapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

Options parse(int argc, char** argv) {
  Options options;
  int i = 1;
  for (; i < argc && argv[i][0] == '-'; ++i) {
    const std::string option = argv[i];
    if (option == "--cold") {
      options.cold = true;
    } else if (option == "--open-only") {
      options.openOnly = true;
    } else if (option == "--runs" && i + 1 < argc) {
      options.runs = static_cast<int>(std::max(1L, std::strtol(argv[++i], nullptr, 10)));
    } else {
      die("unknown option " + option);
    }
  }
  if (argc - i < 2)
    die("usage: chunkfile_load_bench [--cold] [--open-only] [--runs N] DIR SYSTEM...");
  options.dir = argv[i++];
  for (; i < argc; ++i) options.systems.emplace_back(argv[i]);
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--write-index") {
    chunkfile::Archive archive;
    std::string error;
    if (!archive.open(argv[2], error) || !archive.writeIndex(error)) die(error);
    return 0;
  }
  const Options options = parse(argc, argv);
  std::vector<std::string> ids;
  {
    std::ifstream list(options.dir + "/ids.txt");
    for (std::string id; std::getline(list, id);) ids.push_back(id);
  }
  if (ids.empty()) die("no ids in " + options.dir + "/ids.txt");
  if (PHYSFS_init(argv[0]) == 0) die("PHYSFS_init failed");

  std::printf("%-12s %10s %10s %10s  %-21s %s\n", "system", "total ms", "open", "lookups",
              "total spread", "heap held");
  for (const std::string& system : options.systems) {
    const std::unique_ptr<Loader> loader = loaderFor(system);
    std::vector<double> totals;
    std::vector<double> opens;
    std::size_t heap = 0;
    unsigned sum = 0;
    // Run 0 pages in the code and is not counted.
    for (int run = 0; run <= options.runs; ++run) {
      if (options.cold) dropPageCache();
      const std::size_t heapBefore = heapInUse();
      const auto start = std::chrono::steady_clock::now();
      loader->open(options.dir);
      const auto opened = std::chrono::steady_clock::now();
      if (!options.openOnly) sum += loader->lookUpAll(ids);
      const auto stop = std::chrono::steady_clock::now();
      heap = heapInUse() - heapBefore;
      loader->close();
      if (run == 0) continue;
      totals.push_back(std::chrono::duration<double>(stop - start).count());
      opens.push_back(std::chrono::duration<double>(opened - start).count());
    }
    // The open and lookup figures are of the run whose total is the median.
    std::vector<std::size_t> order(totals.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(),
              [&totals](std::size_t a, std::size_t b) { return totals[a] < totals[b]; });
    const std::size_t median = order[order.size() / 2];
    const auto ms = [](double seconds) { return seconds * 1000.0; };
    std::printf("%-12s %10.3f %10.3f %10.3f  %9.3f-%-9.3f  %.2f MiB, %.1f B/record  [%u]\n",
                system.c_str(), ms(totals[median]), ms(opens[median]),
                ms(totals[median] - opens[median]), ms(totals[order.front()]),
                ms(totals[order.back()]), static_cast<double>(heap) / 1048576.0,
                static_cast<double>(heap) / static_cast<double>(ids.size()), sum & 0xffU);
  }
  PHYSFS_deinit();
  return 0;
}
