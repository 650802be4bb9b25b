// The line-oriented text reader and tokenizer shared by the car parameter
// files and the mesh material files: one whole file in memory, data lines
// ended by CR, ';' comments, tokens cut at blanks or commas outside quotes.
#pragma once
#include <cstdint>

struct TextReader {
  static const int32_t TextSize = 100000;  // a file is read up to TextSize - 1 bytes
  static const int32_t LineSize = 256;     // a line keeps at most 255 characters
  static const int32_t TokenSize = 128;    // a token keeps at most 127 characters

  char* text;        // allocated by the first load, kept for the whole run
  int32_t text_pos;  // read position in text
  char line[LineSize];
  int32_t line_pos;  // position in line
  char token[TokenSize];

  // Reads the whole file (raw bytes) and resets the read position. False when
  // the buffer cannot be allocated or the file cannot be opened.
  bool load(const char* path);
  // Advances to the next data line: empty lines and ';' lines are skipped.
  // Only CR ends a line (one LF right after it is dropped); false at the end
  // of the text, so a last line without CR is never returned. Characters past
  // the 255th of a line are dropped.
  bool next_line();
  // Cuts the next token of the current line. Blanks and commas separate
  // tokens unless inside double quotes; quotes are not part of the token.
  // False only for an empty token at the end of the line. Characters past the
  // 127th of a token are dropped.
  bool next_token();
  // The next token starts at position pos of the current line (past a marker
  // the caller has checked).
  void tokens_from(int32_t pos);
  // Decimal integer with an optional leading '-'; characters are not checked
  // to be digits (each adds code - '0'), arithmetic wraps at 32 bits.
  int32_t token_int() const;
  // Decimal integer, or hexadecimal from an 'x' on; other characters skipped.
  int32_t token_hex() const;
  // Decimal fraction with an optional leading '-'; no exponent form, other
  // characters skipped ("1e5" reads as 15).
  float token_float() const;
};

// The one reader: only one file is parsed at a time.
extern TextReader Reader;
