// Files and folders for data paths written with backslashes and in any case.
#include "platform/plat_files.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Seconds between 1601-01-01 and 1970-01-01.
static const uint64_t EpochDifference = 11644473600ull;

static bool path_exists(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0;
}

// Finds name in folder without regard to case; empty when there is none.
static std::string match_in_folder(const std::string& folder, const std::string& name) {
  DIR* d = opendir(folder.empty() ? "." : folder.c_str());
  if (!d) return std::string();
  std::string found;
  while (dirent* e = readdir(d)) {
    if (strcasecmp(e->d_name, name.c_str()) == 0) {
      // Several candidates differing only in case: take the smallest, so the
      // choice does not depend on the directory's internal order.
      if (found.empty() || strcmp(e->d_name, found.c_str()) < 0) found = e->d_name;
    }
  }
  closedir(d);
  return found;
}

std::string plat_resolve_path(const char* path) {
  std::string p = path ? path : "";
  std::replace(p.begin(), p.end(), '\\', '/');
  if (p.empty() || path_exists(p)) return p;

  std::string result;
  size_t pos = 0;
  if (p[0] == '/') {
    result = "/";
    pos = 1;
  }
  bool matching = true;
  while (pos <= p.size()) {
    size_t slash = p.find('/', pos);
    if (slash == std::string::npos) slash = p.size();
    std::string part = p.substr(pos, slash - pos);
    pos = slash + 1;
    if (part.empty()) continue;
    std::string folder = result.empty() ? std::string() : result;
    std::string candidate = folder.empty() ? part : (folder.back() == '/' ? folder + part : folder + "/" + part);
    if (matching && !path_exists(candidate) && part != "." && part != "..") {
      std::string m = match_in_folder(folder, part);
      if (!m.empty()) {
        candidate = folder.empty() ? m : (folder.back() == '/' ? folder + m : folder + "/" + m);
      } else {
        matching = false;
      }
    }
    result = candidate;
  }
  return result;
}

// Splits a path at '\\' and '/' into its components, leaving out empty ones
// and ".".
static std::vector<std::string> path_components(const std::string& p) {
  std::vector<std::string> parts;
  size_t pos = 0;
  while (pos <= p.size()) {
    size_t end = p.find_first_of("\\/", pos);
    if (end == std::string::npos) end = p.size();
    std::string part = p.substr(pos, end - pos);
    if (!part.empty() && part != ".") parts.push_back(part);
    pos = end + 1;
  }
  return parts;
}

// Depth of a folder below the working directory: its components with ".."
// taken back. Absolute folders are measured from the working directory when
// they lie inside it, else they count as depth 0 (the name may not leave them).
static long folder_depth(const char* folder) {
  std::string f = folder ? folder : "";
  bool absolute = !f.empty() && (f[0] == '/' || f[0] == '\\');
  long depth = 0;
  std::vector<std::string> parts = path_components(f);
  if (absolute) {
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return 0;
    std::vector<std::string> top = path_components(cwd);
    std::vector<std::string> normal;
    for (const std::string& part : parts) {
      if (part != "..") normal.push_back(part);
      else if (!normal.empty()) normal.pop_back();
    }
    if (normal.size() < top.size() || !std::equal(top.begin(), top.end(), normal.begin())) return 0;
    return long(normal.size() - top.size());
  }
  for (const std::string& part : parts) depth += part == ".." ? -1 : 1;
  return depth;
}

bool plat_data_name_inside(const char* folder, const char* name) {
  std::string n = name ? name : "";
  if (!n.empty() && (n[0] == '/' || n[0] == '\\')) return false;  // absolute, or a network share
  if (n.size() >= 2 && n[1] == ':' && isalpha(static_cast<unsigned char>(n[0]))) return false;  // drive letter
  long depth = folder_depth(folder);
  if (depth < 0) return false;
  for (const std::string& part : path_components(n)) {
    depth += part == ".." ? -1 : 1;
    if (depth < 0) return false;
  }
  return true;
}

FILE* plat_fopen(const char* path, const char* mode) {
  std::string m = mode ? mode : "r";
  m.erase(std::remove(m.begin(), m.end(), 't'), m.end());
  return fopen(plat_resolve_path(path).c_str(), m.c_str());
}

namespace {

// The worker that writes one file's data to the disk. Its lock is held only
// to hand over a request or a result, never during the disk write, so the
// caller's frame does not wait for the disk.
struct BackgroundSync {
  FILE* file = nullptr;
  int fd = -1;
  std::thread worker;
  std::mutex lock;
  std::condition_variable wake;
  bool requested = false;
  bool stop = false;
  int error = 0;  // the first failed disk write, 0 while none failed
};

std::vector<std::unique_ptr<BackgroundSync>> BackgroundSyncs;

// fdatasync, where EINVAL (a device or pipe that cannot be synchronised) is
// no loss: the data went to the device when it was handed over.
int sync_data(int fd) {
  while (fdatasync(fd) != 0) {
    if (errno == EINTR) continue;
    return errno == EINVAL ? 0 : errno;
  }
  return 0;
}

void run_background_sync(BackgroundSync* b) {
  std::unique_lock<std::mutex> held(b->lock);
  for (;;) {
    b->wake.wait(held, [b] { return b->requested || b->stop; });
    if (b->requested) {
      b->requested = false;
      held.unlock();
      int e = sync_data(b->fd);
      held.lock();
      if (e != 0 && b->error == 0) b->error = e;
      continue;
    }
    return;  // stop, with no request left
  }
}

BackgroundSync* find_background_sync(FILE* f) {
  for (auto& b : BackgroundSyncs)
    if (b->file == f) return b.get();
  return nullptr;
}

}  // namespace

bool plat_file_sync_background(FILE* f, int* error) {
  *error = 0;
  if (!f) {
    *error = EBADF;
    return false;
  }
  if (fflush(f) != 0) {
    *error = errno;
    return false;
  }
  BackgroundSync* b = find_background_sync(f);
  if (!b) {
    auto made = std::make_unique<BackgroundSync>();
    made->file = f;
    made->fd = fileno(f);
    try {
      made->worker = std::thread(run_background_sync, made.get());
    } catch (const std::system_error& e) {
      // No thread to spare: this once the caller waits for the disk.
      *error = sync_data(fileno(f));
      return *error == 0;
    }
    b = made.get();
    BackgroundSyncs.push_back(std::move(made));
  }
  std::lock_guard<std::mutex> held(b->lock);
  if (b->error != 0) {
    *error = b->error;
    return false;
  }
  b->requested = true;
  b->wake.notify_one();
  return true;
}

bool plat_file_close_synced(FILE* f, int* error) {
  *error = 0;
  if (!f) {
    *error = EBADF;
    return false;
  }
  auto keep = [error](int e) {
    if (*error == 0) *error = e;
  };
  if (fflush(f) != 0) keep(errno);
  for (size_t i = 0; i < BackgroundSyncs.size(); i++) {
    BackgroundSync* b = BackgroundSyncs[i].get();
    if (b->file != f) continue;
    {
      std::lock_guard<std::mutex> held(b->lock);
      b->stop = true;
      b->wake.notify_one();
    }
    b->worker.join();
    if (b->error != 0) keep(b->error);
    BackgroundSyncs.erase(BackgroundSyncs.begin() + long(i));
    break;
  }
  int e = sync_data(fileno(f));
  if (e != 0) keep(e);
  if (fclose(f) != 0) keep(errno);
  return *error == 0;
}

static bool stat_path(const char* path, struct stat* st) {
  return stat(plat_resolve_path(path).c_str(), st) == 0;
}

bool plat_file_exists(const char* path) {
  struct stat st;
  return stat_path(path, &st) && S_ISREG(st.st_mode);
}

bool plat_folder_exists(const char* path) {
  struct stat st;
  return stat_path(path, &st) && S_ISDIR(st.st_mode);
}

int64_t plat_file_size(const char* path) {
  struct stat st;
  if (!stat_path(path, &st)) return -1;
  return int64_t(st.st_size);
}

bool plat_make_folder(const char* path) {
  std::string p = plat_resolve_path(path);
  if (mkdir(p.c_str(), 0777) == 0) return true;
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool plat_remove_file(const char* path) { return unlink(plat_resolve_path(path).c_str()) == 0; }

bool plat_get_write_time(const char* path, uint64_t* stamp) {
  struct stat st;
  if (!stat_path(path, &st)) return false;
  *stamp = (uint64_t(st.st_mtim.tv_sec) + EpochDifference) * 10000000ull + uint64_t(st.st_mtim.tv_nsec) / 100u;
  return true;
}

bool plat_set_write_time(const char* path, uint64_t stamp) {
  uint64_t seconds = stamp / 10000000ull;
  if (seconds < EpochDifference) return false;
  timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;  // access time unchanged
  times[1].tv_sec = time_t(seconds - EpochDifference);
  times[1].tv_nsec = long(stamp % 10000000ull) * 100;
  return utimensat(AT_FDCWD, plat_resolve_path(path).c_str(), times, 0) == 0;
}

bool plat_is_read_only(const char* path) {
  struct stat st;
  if (!stat_path(path, &st)) return false;
  return (st.st_mode & S_IWUSR) == 0;
}

bool plat_set_read_only(const char* path, bool read_only) {
  std::string p = plat_resolve_path(path);
  struct stat st;
  if (stat(p.c_str(), &st) != 0) return false;
  mode_t mode = st.st_mode & 07777;
  mode = read_only ? (mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
  return chmod(p.c_str(), mode) == 0;
}

namespace {
struct FolderEntry {
  std::string name, upper;
  bool is_folder;
};
}  // namespace

bool plat_list_folder(const char* path, PlatFolderEntryFn fn, void* context) {
  std::string p = plat_resolve_path(path);
  DIR* d = opendir(p.empty() ? "." : p.c_str());
  if (!d) return false;
  std::vector<FolderEntry> entries;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    std::string full = p.empty() ? name : p + "/" + name;
    bool is_folder = stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    std::string upper = name;
    for (char& ch : upper) ch = char(toupper(static_cast<unsigned char>(ch)));
    entries.push_back({name, upper, is_folder});
  }
  closedir(d);
  std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) {
    return a.upper != b.upper ? a.upper < b.upper : a.name < b.name;
  });
  if (!fn(".", true, context)) return true;
  if (!fn("..", true, context)) return true;
  for (const FolderEntry& e : entries)
    if (!fn(e.name.c_str(), e.is_folder, context)) break;
  return true;
}

bool plat_file_cut_to_whole_lines(const char* path, int* error) {
  *error = 0;
  int fd = open(plat_resolve_path(path).c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    *error = errno;
    return false;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    *error = errno;
    close(fd);
    return false;
  }
  // Back from the end in blocks to the last line feed; what follows it is a
  // line cut short.
  int64_t keep = 0;
  char block[4096];
  for (int64_t end = int64_t(st.st_size); end > 0 && keep == 0;) {
    const int64_t start = end > int64_t(sizeof block) ? end - int64_t(sizeof block) : 0;
    const ssize_t n = pread(fd, block, size_t(end - start), off_t(start));
    if (n != ssize_t(end - start)) {
      *error = n < 0 ? errno : EIO;
      close(fd);
      return false;
    }
    for (ssize_t i = n; i > 0; i--) {
      if (block[i - 1] == '\n') {
        keep = start + i;
        break;
      }
    }
    end = start;
  }
  if (keep != int64_t(st.st_size)) {
    while (ftruncate(fd, off_t(keep)) != 0) {
      if (errno == EINTR) continue;
      *error = errno;
      close(fd);
      return false;
    }
    *error = sync_data(fd);
  }
  if (close(fd) != 0 && *error == 0) *error = errno;
  return *error == 0;
}

