// Every fdatasync of the test program passes through here (the test program
// defines the function, so the platform layer's calls reach it before the C
// library's): each call is noted with the file's size and whether the test's
// own thread made it, and a test can hold the calls as a slow disk would.
#pragma once
#include <cstdint>
#include <thread>
#include <vector>

struct DiskSyncCall {
  int fd;
  int64_t size;          // bytes of the file when the call began
  std::thread::id caller;
};

// The calls so far.
std::vector<DiskSyncCall> disk_sync_calls();
void clear_disk_sync_calls();
// While held, every fdatasync waits (at most 10 s) until released: a disk
// that takes its time.
void hold_disk_syncs(bool hold);
