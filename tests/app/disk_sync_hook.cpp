// The fdatasync of the test program: notes each call, can hold it, then asks
// the kernel directly.
#include "disk_sync_hook.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
std::mutex Lock;
std::condition_variable Released;
bool Held = false;
std::vector<DiskSyncCall> Calls;
}  // namespace

std::vector<DiskSyncCall> disk_sync_calls() {
  std::lock_guard<std::mutex> held(Lock);
  return Calls;
}

void clear_disk_sync_calls() {
  std::lock_guard<std::mutex> held(Lock);
  Calls.clear();
}

void hold_disk_syncs(bool hold) {
  std::lock_guard<std::mutex> held(Lock);
  Held = hold;
  // Wakes every fdatasync waiting on Held so it rechecks at once rather than at its 10 s limit.
  Released.notify_all();
}

extern "C" int fdatasync(int fd) {
  struct stat st;
  // Size is taken before any hold, so it is the file's size when the call began; -1 when fstat
  // fails.
  int64_t size = fstat(fd, &st) == 0 ? int64_t(st.st_size) : -1;
  {
    std::unique_lock<std::mutex> held(Lock);
    Calls.push_back({fd, size, std::this_thread::get_id()});
    Released.wait_for(held, std::chrono::seconds(10), [] { return !Held; });
  }
  // Calling fdatasync here would reach this same definition again, so the kernel is asked by
  // syscall number.
  return int(syscall(SYS_fdatasync, fd));
}
