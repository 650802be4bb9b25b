// The shared text reader: file loading, data lines, tokens and the three
// number conversions.
#include "common/text_reader.h"

#include <new>

#include "platform/plat_files.h"

TextReader Reader;

// The buffer is allocated on the first call and reused by every later load. If the file cannot be
// opened, false is returned before anything is reset, so the earlier text and read positions stay
// as they were.
bool TextReader::load(const char* path) {
  if (!text) {
    text = new (std::nothrow) char[TextSize];
    if (!text) return false;
  }
  FILE* f = plat_fopen(path, "rb");
  if (!f) return false;
  // At most TextSize - 1 bytes are read so that index n is always free for the terminating zero; a
  // longer file is cut at that point.
  size_t n = fread(text, 1, TextSize - 1, f);
  fclose(f);
  text[n] = 0;
  text_pos = 0;
  line[0] = 0;
  line_pos = 0;
  token[0] = 0;
  return true;
}

bool TextReader::next_line() {
  if (!text) return false;
  for (;;) {
    int32_t len = 0;
    for (;;) {
      char c = text[text_pos];
      // A zero byte inside the file also ends the text here, so nothing after it is ever read.
      if (c == 0) return false;  // the text ended before a CR: no line
      text_pos++;
      if (c == '\r') {
        if (text[text_pos] == '\n') text_pos++;
        break;
      }
      // Characters past the limit are consumed but not stored, so the next line still begins after
      // this line's CR.
      if (len < LineSize - 1) line[len++] = c;
    }
    line[len] = 0;
    if (len == 0 || line[0] == ';') continue;
    line_pos = 0;
    return true;
  }
}

void TextReader::tokens_from(int32_t pos) { line_pos = pos; }

// Two separators in a row give an empty token that still returns true: "a, b" yields "a", then ""
// (the blank after the comma), then "b", then false.
bool TextReader::next_token() {
  int32_t len = 0;
  bool quoted = false;
  bool line_end = false;
  for (;;) {
    char c = line[line_pos];
    if (c == 0) {
      line_end = true;
      break;
    }
    line_pos++;
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if ((c == ' ' || c == ',') && !quoted) break;
    if (len < TokenSize - 1) token[len++] = c;
  }
  token[len] = 0;
  return !(len == 0 && line_end);
}

// Character codes are those of a signed char, as the data files were written
// for; the arithmetic is unsigned so that absurd tokens wrap instead of
// overflowing.
static uint32_t code_of(char c) { return uint32_t(int32_t(static_cast<signed char>(c))); }

int32_t TextReader::token_int() const {
  const char* p = token;
  bool negative = false;
  if (*p == '-') {
    negative = true;
    p++;
  }
  uint32_t value = 0;
  // Each character adds its code minus '0' whether or not it is a digit: "-12" gives -12, but "1a"
  // gives 1 * 10 + 49 = 59.
  for (; *p && *p != ','; p++) value = value * 10u + (code_of(*p) - uint32_t('0'));
  return int32_t(negative ? 0u - value : value);
}

int32_t TextReader::token_hex() const {
  bool hex = false;
  uint32_t value = 0;
  for (const char* p = token; *p; p++) {
    int32_t c = int32_t(code_of(*p));
    if (c == 'x') {
      hex = true;
    } else if (!hex) {
      if (c >= '0' && c <= '9') value = value * 10u + uint32_t(c - '0');
    } else {
      // Letters count from 'a' - 10 and 'A' - 10, so "0x1F" gives 1 * 16 + 15 = 31. Decimal digits
      // read before the 'x' stay in the value: "12x3" gives 12 * 16 + 3 = 195.
      int32_t digit = c >= 'a' ? c - 87 : c >= 'A' ? c - 55 : c - 48;
      if (digit >= 0 && digit <= 15) value = value * 16u + uint32_t(digit);
    }
  }
  return int32_t(value);
}

float TextReader::token_float() const {
  const char* p = token;
  bool negative = false;
  if (*p == '-') {
    negative = true;
    p++;
  }
  float value = 0.0f;
  float divisor = 0.0f;  // 0 while in the integer part
  for (; *p; p++) {
    char c = *p;
    // Each '.' restarts the fraction, so "1.2.5" reads as 1.2 + 0.5 = 1.7; "1.25" reads as 1 +
    // 2/10 + 5/100.
    if (c == '.') {
      divisor = 1.0f;
    } else if (c >= '0' && c <= '9') {
      float d = float(c - '0');
      if (divisor == 0.0f) {
        value = value * 10.0f + d;
      } else {
        divisor *= 10.0f;
        value += d / divisor;
      }
    }
  }
  return negative ? -value : value;
}
