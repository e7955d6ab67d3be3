/*
 * Checks catalog lookup against real msgfmt output, found through an environment variable. The
 * tests load a compiled catalog into a vector and read it in place, first for hits in both byte
 * orders, then for misses. The last test damages a good catalog in one way at a time and expects
 * read() to refuse it.
 */
#include "console/message_catalog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace starsign {
namespace {

// tests/data/messages.po as msgfmt compiled it, in the byte order `endianness` names.
std::vector<unsigned char> compiled(const std::string& endianness) {
  const char* folder = std::getenv("STARSIGN_TEST_CATALOGS");
  // ADD_FAILURE, since the ASSERT macros cannot be used in a function that returns a value. The
  // run goes on in the current folder, and a file that is not there gives an empty vector, which
  // read() refuses.
  if (folder == nullptr) ADD_FAILURE() << "STARSIGN_TEST_CATALOGS is not set";
  std::ifstream file(std::string(folder ? folder : ".") + "/messages-" + endianness + ".mo",
                     std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

TEST(MessageCatalog, FindsEachTranslationInEitherByteOrder) {
  // Whatever the machine's own order, one of the two takes the byte-swapping path.
  for (const std::string endianness : {"little", "big"}) {
    SCOPED_TRACE(endianness);
    const std::vector<unsigned char> bytes = compiled(endianness);
    const std::optional<MessageCatalog> catalog = MessageCatalog::read(bytes);
    ASSERT_TRUE(catalog.has_value());
    // The first, a middle and the last of the sorted originals.
    EXPECT_STREQ(catalog->find("apple"), "яблоко");
    EXPECT_STREQ(catalog->find("banana"), "банан");
    EXPECT_STREQ(catalog->find("cherry"), "вишня");
    EXPECT_STREQ(catalog->find("two\nlines\n"), "две\nстроки\n");
  }
}

TEST(MessageCatalog, HasNothingForWhatIsUntranslatedOrAbsent) {
  const std::vector<unsigned char> bytes = compiled("little");
  const std::optional<MessageCatalog> catalog = MessageCatalog::read(bytes);
  ASSERT_TRUE(catalog.has_value());
  // Near misses for the search: a start of "apple", a longer word, another case, a missing final
  // newline, and "zebra", which sorts past the last original.
  for (const char* original : {"date", "appl", "apples", "zebra", "Apple", "two\nlines"}) {
    EXPECT_EQ(catalog->find(original), nullptr) << original;
  }
}

TEST(MessageCatalog, RefusesBytesThatAreNoWholeCatalog) {
  const std::vector<unsigned char> whole = compiled("little");
  // Ensures that the loop gets past the header check: sizes 0 to 21 are too short for a header,
  // while 28 reaches the later checks.
  ASSERT_GT(whole.size(), 28u);
  // Cut anywhere, a table or a string runs past the end.
  for (std::size_t size = 0; size < whole.size(); size += 7) {
    const std::vector<unsigned char> cut(whole.begin(), whole.begin() + std::ptrdiff_t(size));
    EXPECT_FALSE(MessageCatalog::read(cut).has_value()) << size << " bytes";
  }
  std::vector<unsigned char> wrongMagic = whole;
  wrongMagic[0] ^= 1;
  EXPECT_FALSE(MessageCatalog::read(wrongMagic).has_value());
  std::vector<unsigned char> laterRevision = whole;
  laterRevision[6] = 2;  // major revision 2, in the little-endian word at 4
  EXPECT_FALSE(MessageCatalog::read(laterRevision).has_value());
  std::vector<unsigned char> unterminated = whole;
  unterminated.back() = 'x';  // the last string's NUL
  EXPECT_FALSE(MessageCatalog::read(unterminated).has_value());
}

}  // namespace
}  // namespace starsign
