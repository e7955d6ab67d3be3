/*
 * Checks MappedFile against real files in a temporary folder made anew for each test and removed
 * after it: what a mapping holds once its file is unlinked and the object moved, and which paths
 * give nothing.
 */
#include "console/posix/mapped_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace starsign {
namespace {

class MappedFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the folder's name over the X's, so this must be a writable array.
    char pattern[] = "/tmp/starsign-mapped-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string write(const std::string& name, const std::string& bytes) {
    const std::string path = folder_ + "/" + name;
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // its path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  std::string folder_;
};

TEST_F(MappedFileTest, HoldsTheFilesBytesForAsLongAsItLives) {
  // The length is given because of the zero byte inside: 4 + 1 + 4 = 9.
  const std::string path = write("catalog", std::string("\xde\x12\x04\x95\0tail", 9));
  std::optional<MappedFile> file = MappedFile::open(path.c_str());
  ASSERT_TRUE(file.has_value());
  unlink(path.c_str());  // the mapping outlives the name
  const MappedFile moved = std::move(*file);
  const std::span<const unsigned char> bytes = moved.bytes();
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), std::string("\xde\x12\x04\x95\0tail", 9));
  EXPECT_TRUE(file->bytes().empty());
}

TEST_F(MappedFileTest, NothingForWhatIsNoFileWithBytes) {
  for (const std::string& path : {folder_ + "/missing", folder_, write("empty", "")}) {
    EXPECT_FALSE(MappedFile::open(path.c_str()).has_value()) << path;
  }
}

}  // namespace
}  // namespace starsign
