// The same script gives the same chunk files and the same standard output
// on every build. Each case runs the chunkc binary on a script and compares
// what it writes with the files kept in tests/golden, which every build
// (Linux, and Windows under Wine) must match byte for byte. The golden files
// were made by chunkc and checked by hand against the record layout; run the
// tests with CHUNKC_WRITE_GOLDEN=1 to write them anew after a change that is
// meant to alter them, and review the difference.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

const fs::path kGoldenDir = CHUNKC_GOLDEN_DIR;

struct Source {
  const char* path;  // with '/', as the test writes it
  std::string bytes;
};

std::string pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 % 251);
  return bytes;
}

struct GoldenCase {
  const char* script;  // in tests/golden, or in examples/ for the example
  fs::path scriptDir;
  std::vector<const char*> chunkFiles;
  int status;
};

class SameBytes : public test::ScratchTest {
 protected:
  // Runs the case in the scratch folder, then compares (or writes) its
  // standard output, kept as SCRIPT.stdout, and its chunk files.
  void check(const GoldenCase& c) {
    const std::string stem = fs::path(c.script).stem().string();
    fs::copy_file(c.scriptDir / c.script, dir() / c.script);
    auto r = test::runChunkc({c.script}, dir());
    EXPECT_EQ(r.status, c.status) << c.script << ": " << r.err;

    std::vector<std::pair<std::string, std::string>> outputs = {{stem + ".stdout", r.out}};
    for (const char* chunk : c.chunkFiles) outputs.emplace_back(chunk, read(chunk));
    for (const auto& [name, bytes] : outputs) {
      if (std::getenv("CHUNKC_WRITE_GOLDEN") != nullptr) {
        test::writeFile(kGoldenDir / name, bytes);
        continue;
      }
      const std::string golden = test::readFile(kGoldenDir / name);
      ASSERT_FALSE(golden.empty()) << "no golden file " << name;
      EXPECT_TRUE(bytes == golden) << name << " differs from its golden file: " << bytes.size()
                                   << " bytes against " << golden.size();
    }
  }
};

TEST_F(SameBytes, Example) {
  const fs::path examples = CHUNKC_EXAMPLES_DIR;
  fs::copy(examples / "assets", dir() / "assets");
  check({"game.chs", examples, {"game.chk"}, 0});
}

TEST_F(SameBytes, Records) {
  fs::create_directory("sub");
  const Source sources[] = {
      {"two words.bin", "2w"},
      {"sub/one.bin", "1"},
      {"thousand.bin", pattern(1000)},
      {"empty.bin", ""},
  };
  for (const Source& s : sources) write(s.path, s.bytes);
  check({"records.chs", kGoldenDir, {"records.chk", "records2.chk"}, 1});
}

TEST_F(SameBytes, Properties) {
  write("src.bin", pattern(20));
  check({"properties.chs", kGoldenDir, {"properties.chk"}, 0});
}

}  // namespace
