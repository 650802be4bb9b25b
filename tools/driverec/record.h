// The drive-record stream as the recorder reads it: records split at their
// zero bytes, each checked for the nine tab-separated fields.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// The longest record taken in, without its zero byte. A simulator record is
// under 100 bytes; a longer one is malformed, and only this much of it is held.
const size_t RECORD_MAX_BYTES = 65536;

// What check_record finds.
enum RecordCheck {
  RECORD_OK,
  RECORD_NOT_FINITE,  // well formed, with nan or inf in a number field (the simulator's value)
  RECORD_MALFORMED,
};

// Checks one record (without its zero byte): nine fields separated by tabs,
// time and the integer fields as signed decimal integers, Xpos and Ypos with
// two decimals, speed and steering with one, ending in one line feed. A number
// field may also read nan or inf as C's printf writes them ("nan", "-nan",
// "inf", "-inf"). With RECORD_MALFORMED, the reason.
RecordCheck check_record(const char* data, size_t size, std::string* reason);

// A piece of untrusted bytes fit for one message line: quoted, at most 32
// bytes of it, bytes outside printable ASCII as \xNN; a longer piece is cut
// and followed by its size ("\"abc...\" (100000 bytes)").
std::string quoted_prefix(const char* data, size_t size);

// Splits a byte stream into records as it arrives, in pieces of any size.
struct RecordSplitter {
  std::string partial;        // bytes of the record not yet ended, at most RECORD_MAX_BYTES
  uint64_t partial_size = 0;  // bytes of that record so far, also those past the cap
  uint64_t record_start = 0;  // stream offset of its first byte
  uint64_t offset = 0;        // bytes taken in so far
};
// Takes in bytes; calls fn(record, held, stream offset of the record, size)
// for every record completed by them: held bytes of it are at record, and a
// size above RECORD_MAX_BYTES says the record was longer than the cap (only
// its first RECORD_MAX_BYTES bytes were held).
template <typename Fn>
void split_records(RecordSplitter* s, const char* data, size_t size, Fn fn) {
  size_t i = 0;
  while (i < size) {
    const void* zero = memchr(data + i, 0, size - i);
    size_t piece = zero ? size_t(static_cast<const char*>(zero) - (data + i)) : size - i;
    size_t room = RECORD_MAX_BYTES - s->partial.size();
    s->partial.append(data + i, piece < room ? piece : room);
    s->partial_size += piece;
    i += piece;
    if (!zero) break;
    fn(s->partial.data(), s->partial.size(), s->record_start, s->partial_size);
    s->partial.clear();
    s->partial_size = 0;
    i++;  // the zero byte
    s->record_start = s->offset + i;
  }
  s->offset += size;
}
