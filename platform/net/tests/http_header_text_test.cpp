#include "platform/net/http_header_text.h"

#include <gtest/gtest.h>

namespace quillane::net {
namespace {

TEST(HttpHeaderText, SplitsAtUnicodeWhiteSpace) {
  auto spaced = split_white_space("\xC2\xA0" "GET" "\xE3\x80\x80" "/\xC3\xA9 ");  // no-break, ideographic space
  ASSERT_EQ(spaced.size(), 2u);
  EXPECT_EQ(spaced[1], "/\xC3\xA9");
  auto words = split_white_space("POST\t /callback?x=1  HTTP/1.1");
  ASSERT_EQ(words.size(), 3u);
  EXPECT_EQ(words[0], "POST");
  EXPECT_EQ(words[1], "/callback?x=1");
  EXPECT_TRUE(split_white_space(" \r ").empty());
}

TEST(HttpHeaderText, ParsesUnsignedDecimalNumbersOnly) {
  struct Case {
    const char* text;
    std::optional<std::uint64_t> value;
  } cases[] = {
      {"0", 0},
      {"42", 42},
      {"+42", 42},
      {"007", 7},
      {"18446744073709551615", UINT64_MAX},
      {"18446744073709551616", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-1", std::nullopt},
      {"++1", std::nullopt},
      {"1 2", std::nullopt},
      {"0x10", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_unsigned_decimal(c.text), c.value) << c.text;
}

TEST(HttpHeaderText, HeaderFieldsSplitAtTheFirstColonAndSkipLinesWithout) {
  auto fields = header_fields("POST /x HTTP/1.1\r\nHost: a:80\r\n  Content-Length :  12 \nno colon here\r\nX-Empty:");
  ASSERT_EQ(fields.size(), 3u);
  EXPECT_EQ(fields[0].name, "Host");
  EXPECT_EQ(fields[0].value, "a:80");
  EXPECT_EQ(fields[1].name, "Content-Length");
  EXPECT_EQ(fields[1].value, "12");
  EXPECT_EQ(fields[2].name, "X-Empty");
  EXPECT_EQ(fields[2].value, "");
}

TEST(HttpHeaderText, FindsTheFirstHeaderEnd) {
  EXPECT_EQ(find_header_end("a\r\n\r\nb\r\n\r\n"), 1u);
  EXPECT_EQ(find_header_end("a\n\nb"), std::nullopt);
  EXPECT_EQ(saturating_add(static_cast<std::size_t>(-2), 5), static_cast<std::size_t>(-1));
}

}  // namespace
}  // namespace quillane::net
