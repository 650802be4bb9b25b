// The drive-record stream as the recorder reads it: records split at their
// zero bytes, each checked for the nine tab-separated fields.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Checks one record (without its zero byte): nine fields separated by tabs,
// time and the integer fields as signed decimal integers, Xpos and Ypos with
// two decimals, speed and steering with one, ending in one line feed. False
// with the reason when it is malformed.
bool check_record(const char* data, size_t size, std::string* reason);

// Splits a byte stream into records as it arrives, in pieces of any size.
struct RecordSplitter {
  std::string partial;      // bytes of the record not yet ended
  uint64_t record_start = 0;  // stream offset of the first byte of partial
  uint64_t offset = 0;        // bytes taken in so far
};
// Takes in bytes; calls fn(record, size, stream offset of the record) for
// every record completed by them.
template <typename Fn>
void split_records(RecordSplitter* s, const char* data, size_t size, Fn fn) {
  for (size_t i = 0; i < size; i++) {
    if (data[i] != 0) {
      s->partial.push_back(data[i]);
      continue;
    }
    fn(s->partial.data(), s->partial.size(), s->record_start);
    s->partial.clear();
    s->record_start = s->offset + i + 1;
  }
  s->offset += size;
}
