// The system's disk: reading a script whole, and the reasons it gives when
// it cannot.
#include "platform/disk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/script_reader.h"
#include "support/test_support.h"

namespace {

using Tokens = std::vector<std::string>;

// readScript gives an empty result and puts the system's reason in error: a missing path and a
// folder each give their own text.
TEST(SystemDisk, SaysWhyAScriptCannotBeRead) {
  test::TempDir dir;
  platform::SystemDisk disk;
  std::string error;
  EXPECT_FALSE(disk.readScript((dir.path() / "missing.chs").string(), error));
  EXPECT_EQ(error, "No such file or directory");
  EXPECT_FALSE(disk.readScript(dir.path().string(), error));
  EXPECT_EQ(error, "Is a directory");
}

TEST(SystemDisk, ScriptIsReadUpToItsFirstNul) {
  test::TempDir dir;
  const auto path = dir.path() / "s.chs";
  // The length 15 must be passed, or the literal would stop at its NUL; "three " lies after that
  // NUL.
  test::writeFile(path, std::string("one two \0three ", 15));
  platform::SystemDisk disk;
  std::string error;
  std::optional<platform::FileBytes> text = disk.readScript(path.string(), error);
  ASSERT_TRUE(text) << error;
  // The reader takes over the bytes and is told the size readScript reported.
  ScriptReader reader(std::move(text->bytes), text->size);
  Tokens tokens;
  while (reader.nextToken() != nullptr) tokens.emplace_back(reader.token());
  EXPECT_EQ(tokens, (Tokens{"one", "two"}));
}

}  // namespace
