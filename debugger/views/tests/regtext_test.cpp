// The change colours of the register text: which characters of a new text
// the registers window draws blue against the text drawn before, and the
// fixed colours of the pairs 0x01 0x02 (red) and 0x01 0x03 (blue).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "views/regview.h"

namespace {

// The colour codes of the drawn characters, one digit each: 0 plain,
// 1 changed, 2 red, 3 blue (pairs and line ends left out).
std::string codes(const std::string &old, const std::string &text) {
  std::vector<uint8_t> colour;
  CompareRegisterText(old, text.c_str(), &colour);
  std::string out;
  for (size_t i = 0; i < text.size(); i++) {
    if (text[i] == 1 && i + 1 < text.size()) {
      i++;
      continue;
    }
    if (text[i] != '\n') out += (char)('0' + colour[i]);
  }
  return out;
}

TEST(RegisterText, ChangedCharactersAgainstTheTextBefore) {
  struct {
    const char *old, *text, *codes;
  } cases[] = {
      {"r3:0012\nab", "r3:0012\nab", "000000000"},
      {"r3:0012\nab", "r3:0034\nab", "000001100"},
      {"", "r3:12", "00000"},                   // nothing drawn before: no marks
      {"ab", "abcd", "0000"},                   // past the old text's end
      {"ab\ncd", "ab\nxd", "0010"},
      {"ab", "\x01\x02" "ab", "22"},            // fixed red whatever changed
      {"ab", "a\x01\x03" "bc", "033"},          // fixed blue from the pair on
      {"a\x01\x05" "b", "a\x01\x05" "c", "01"},  // another pair: back to marks
      {"\x01\x02" "ab", "\x01\x02" "xb", "22"},
      {"\x01\x04" "ab", "ax", "01"},            // the old text's pair takes no cell
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(codes(c.old, c.text), c.codes);
  }
}

}  // namespace
