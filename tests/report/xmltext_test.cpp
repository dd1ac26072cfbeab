// Any bytes of a title or a card become legible, well-formed XML text.
#include "estmod/report/xmltext.h"

#include <gtest/gtest.h>

#include <random>

#include "tests/support/xml_check.h"

namespace estmod::report {
namespace {

TEST(XmlText, KeepsUtf8AndShowsEveryOtherByte) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"ESTUARY <A> & B \"C\" 'D'", "ESTUARY &lt;A&gt; &amp; B &quot;C&quot; &apos;D&apos;"},
      {"R\xC3\xADo", "R\xC3\xADo"},          // UTF-8 as punched
      {"R\xEDo", "R\xC3\xADo"},              // Latin-1 as punched
      {"\x01\x1B\x1F\x7F\t", "^A^[^_^?^I"},  // caret notation
      {std::string("A\0B", 3), "A^@B"},
      {"\x80\x85\x9F", "M-^@M-^EM-^_"},              // Latin-1 controls in caret notation
      {"x\xC3", "x\xC3\x83"},                        // a sequence cut at the end
      {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0M-^@"},      // an encoded surrogate
      {"\xEF\xBF\xBE", "\xC3\xAF\xC2\xBF\xC2\xBE"},  // U+FFFE, not a character
      {"\xC0\xAF", "\xC3\x80\xC2\xAF"},              // overlong
      {"\xF0\x9F\x8C\x8A", "\xF0\x9F\x8C\x8A"},      // beyond the BMP
  };
  for (const auto& c : cases) EXPECT_EQ(xml_text(c.in), c.out) << c.in;
}

TEST(XmlText, CutsLongTextWithAnEllipsis) {
  EXPECT_EQ(xml_text("abcdef", 3), "abc\xE2\x80\xA6");
  EXPECT_EQ(xml_text("abc", 3), "abc");
  EXPECT_EQ(xml_text("<<<<", 2), "&lt;&lt;\xE2\x80\xA6");  // counted as characters, not bytes
}

TEST(XmlText, AnyBytesGiveWellFormedText) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  std::mt19937 rng(13);
  std::vector<std::string> inputs = {all};
  for (int k = 0; k < 2000; ++k) {
    std::string s(rng() % 41, ' ');
    for (char& c : s) c = static_cast<char>(rng() % 4 == 0 ? 0x80 + rng() % 0x80 : rng() % 256);
    inputs.push_back(s);
  }
  for (const std::string& s : inputs) {
    const std::string t = xml_text(s);
    ASSERT_EQ(testing::xml_fault("<t>" + t + "</t>"), "") << ::testing::PrintToString(s);
  }
}

}  // namespace
}  // namespace estmod::report
