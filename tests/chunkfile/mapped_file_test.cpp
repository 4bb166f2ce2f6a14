// MappedFile: a whole file in memory, or the reason it cannot be.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <string>

#include "chunkfile/mapped_file.h"
#include "support/test_support.h"

namespace {

// Copies a view's bytes into a string, so EXPECT_EQ can compare them with what was written and
// print both sides on failure.
std::string text(chunkfile::Bytes bytes) {
  return {bytes.begin(), bytes.end()};
}

TEST(MappedFile, HoldsTheFilesBytes) {
  test::TempDir dir;
  // The content is larger than a few pages and holds a NUL byte before its tail, so a size slip or
  // a stop at the first zero byte would show.
  const std::string content = "CHNK" + std::string(70000, 'x') + std::string(1, '\0') + "end";
  test::writeFile(dir.path() / "f.chk", content);
  test::writeFile(dir.path() / "empty.chk", "");
  chunkfile::MappedFile file;
  std::string error;
  ASSERT_TRUE(file.open((dir.path() / "f.chk").string().c_str(), error)) << error;
  EXPECT_EQ(text(file.bytes()), content);

  chunkfile::MappedFile moved = std::move(file);
  // What a moved-from file holds is the point here.
  EXPECT_TRUE(file.bytes().empty());  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(text(moved.bytes()), content);

  // Reopening the moved-to object on another file is allowed, and an empty file opens successfully
  // with an empty view.
  ASSERT_TRUE(moved.open((dir.path() / "empty.chk").string().c_str(), error)) << error;
  EXPECT_TRUE(moved.bytes().empty());
}

TEST(MappedFile, RefusesWhatIsNotARegularFile) {
  test::TempDir dir;
#ifdef _WIN32
  const std::string special = "NUL";  // a device, in every folder
#else
  const std::string special = "fifo";
  ASSERT_EQ(mkfifo((dir.path() / special).c_str(), 0600), 0);
#endif
  struct Case {
    std::string name;
    std::string error;
  };
  // Each name is opened inside the temporary folder, so "." is that folder itself. The error text
  // is compared exactly.
  const Case cases[] = {
      {"missing", "No such file or directory"},
      {".", "Is a directory"},
      {special, "not a regular file"},
  };
  for (const Case& c : cases) {
    chunkfile::MappedFile file;
    std::string error;
    EXPECT_FALSE(file.open((dir.path() / c.name).string().c_str(), error)) << c.name;
    EXPECT_EQ(error, c.error);
    // A failed open leaves no bytes behind.
    EXPECT_TRUE(file.bytes().empty());
  }
}

}  // namespace
