// The shared text reader: line ends, comments, tokens and the converters.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/text_reader.h"
#include "support/temp_dir.h"

// Writes the bytes to a file in a temporary folder, loads it into the shared Reader and collects
// each line next_line yields; a failed load gives one marker entry so the comparison fails
// visibly.
static std::vector<std::string> lines_of(const std::string& bytes) {
  TempDir dir;
  std::string path = dir.write("t.txt", bytes);
  std::vector<std::string> lines;
  if (!Reader.load(path.c_str())) return {"<load failed>"};
  while (Reader.next_line()) lines.push_back(Reader.line);
  return lines;
}

// Copies the text straight into Reader.line and rewinds line_pos to 0, so each call tokenises from
// the start whatever the reader held before.
static std::vector<std::string> tokens_of(const char* line) {
  strcpy(Reader.line, line);
  Reader.line_pos = 0;
  std::vector<std::string> tokens;
  while (Reader.next_token()) tokens.push_back(Reader.token);
  return tokens;
}

using Lines = std::vector<std::string>;

TEST(TextReader, OnlyCarriageReturnEndsALine) {
  struct Case {
    const char* name;
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"CR alone", "a\rb\r", {"a", "b"}},
      {"LF only: no line at all", "a\nb\n", {}},
      {"last line without CR is never seen", "a\r\nb", {"a"}},
      {"comments and empty lines skipped", "; x\r\n\r\na\r\n;y\r\n\r\nb\r\n", {"a", "b"}},
      {"only one LF after a CR is dropped", "a\r\n\nb\r\n", {"a", "\nb"}},
      {"blank line is data", " \r\n", {" "}},
      {"empty file", "", {}},
      {"text ends at a NUL byte", std::string("a\r\nb\0c\r\n", 8), {"a"}},
  };
  for (const Case& c : cases) EXPECT_EQ(lines_of(c.bytes), c.lines) << c.name;
}

TEST(TextReader, LoadFailsForMissingFile) {
  TempDir dir;
  EXPECT_FALSE(Reader.load(dir.file("missing.txt").c_str()));
}

TEST(TextReader, FileIsCutAfter99999Bytes) {
  // 99,998 'a' then CR: the CR is byte 99,999 and seen. One more 'a' pushes
  // the CR to byte 100,000, beyond what is read.
  EXPECT_EQ(lines_of(std::string(99998, 'a') + "\r").size(), 1u);
  EXPECT_TRUE(lines_of(std::string(99999, 'a') + "\r").empty());
}

TEST(TextReader, LongLinesAreCutTo255Characters) {
  std::string long_line(300, 'x');
  // The 45 characters beyond 255 are dropped, and the next line still starts after the CR LF.
  Lines lines = lines_of(long_line + "\r\nnext\r\n");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string(255, 'x'));
  EXPECT_EQ(lines[1], "next");
}

TEST(TextReader, Tokens) {
  struct Case {
    const char* line;
    Lines tokens;
  } cases[] = {
      {"1.0,2.0", {"1.0", "2.0"}},
      {"1.0, 2.0", {"1.0", "", "2.0"}},
      {"a b", {"a", "b"}},
      {"\"MY CAR\",x", {"MY CAR", "x"}},
      {"\"a,b c\"", {"a,b c"}},
      {"ab\"c d\"e", {"abc de"}},
      {"a,", {"a"}},
      {"a,,b", {"a", "", "b"}},
      {",a", {"", "a"}},
      {"\"\"", {}},
      {"", {}},
  };
  // A comma and a space each end a token, so a space after a comma gives an empty token; quotes
  // group text holding commas or spaces and are removed, even mid-token; a trailing comma or an
  // empty quoted pair adds no token.
  for (const Case& c : cases) EXPECT_EQ(tokens_of(c.line), c.tokens) << c.line;
}

TEST(TextReader, LongTokensAreCutTo127Characters) {
  std::string line = std::string(200, 'y') + ",z";
  // The rest of the 200 y's is skipped up to the comma, so the second token is still z.
  Lines tokens = tokens_of(line.c_str());
  ASSERT_EQ(tokens.size(), 2u);
  EXPECT_EQ(tokens[0], std::string(127, 'y'));
  EXPECT_EQ(tokens[1], "z");
}

// The converters read only Reader.token, so setting it is enough to test them.
static void set_token(const char* t) { strcpy(Reader.token, t); }

TEST(TextReader, TokenInt) {
  struct Case {
    const char* token;
    int32_t value;
  } cases[] = {
      {"12", 12}, {"-12", -12}, {"1a", 59}, {"", 0}, {"-", 0}, {"0", 0},
      {"4294967297", 1},  // wraps at 32 bits
  };
  // "1a" gives 59 = 1 × 10 + ('a' − '0') = 10 + 49, and 4294967297 = 2^32 + 1 leaves 1 after the
  // 32-bit wrap.
  for (const Case& c : cases) {
    set_token(c.token);
    EXPECT_EQ(Reader.token_int(), c.value) << c.token;
  }
}

TEST(TextReader, TokenHex) {
  struct Case {
    const char* token;
    int32_t value;
  } cases[] = {
      {"x1F", 31}, {"0x1F", 31}, {"12", 12}, {"xff", 255}, {"1x2", 18},
      {"-5", 5},   {"1a2", 12},  {"xg1", 1}, {"", 0},
  };
  // "1x2" gives 0x12 = 18, so an x is passed over wherever it stands.
  for (const Case& c : cases) {
    set_token(c.token);
    EXPECT_EQ(Reader.token_hex(), c.value) << c.token;
  }
}

TEST(TextReader, TokenFloat) {
  struct Case {
    const char* token;
    float value;
  } cases[] = {
      {"-2.5", -2.5f}, {"1e5", 15.0f}, {"250.7", 250.7f}, {"0.3", 0.3f}, {"", 0.0f}, {".5", 0.5f}, {"7", 7.0f},
  };
  for (const Case& c : cases) {
    set_token(c.token);
    EXPECT_FLOAT_EQ(Reader.token_float(), c.value) << c.token;
  }
}
