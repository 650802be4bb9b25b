// Files and folders on POSIX: names matched without regard to case, the
// modification time and the owner's write permission.
#include "platform/plat_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/os_files.h"

// Seconds between 1601-01-01 and 1970-01-01.
static const uint64_t EpochDifference = 11644473600ull;

// True for any kind of entry that stat can reach, file or folder. Because stat follows symbolic
// links, a link whose target is gone counts as missing.
static bool path_exists(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0;
}

// Finds name in folder without regard to case; empty when there is none.
static std::string match_in_folder(const std::string& folder, const std::string& name) {
  // An empty folder means the current directory. Every entry, "." and ".." included, is compared
  // with strcasecmp, so only ASCII letters match across case.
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

// Walks the path one part at a time and swaps each part that does not exist for a same-named
// entry, differing only in case, in the folder built so far. Example: "Data\Maps\a.TXT" on a disk
// holding data/maps/A.txt becomes "Data/Maps/a.TXT", then "data", "data/maps" and
// "data/maps/A.txt".
std::string plat_resolve_path(const char* path) {
  std::string p = path ? path : "";
  std::replace(p.begin(), p.end(), '\\', '/');
  // A null path gives an empty string, and a path that already exists is returned without any
  // folder being read.
  if (p.empty() || path_exists(p)) return p;

  std::string result;
  size_t pos = 0;
  // The leading slash is kept in result, so that the back() == '/' test below joins "/" and "usr"
  // as "/usr" and not "//usr".
  if (p[0] == '/') {
    result = "/";
    pos = 1;
  }
  // After the first part with no match, the rest of the path is appended as written. The result
  // then names a path still to be created inside folders that were found by case.
  bool matching = true;
  // The <= lets the last part, which has no slash after it, be handled. Empty parts, from "//" or
  // a trailing slash, are dropped.
  while (pos <= p.size()) {
    size_t slash = p.find('/', pos);
    if (slash == std::string::npos) slash = p.size();
    std::string part = p.substr(pos, slash - pos);
    pos = slash + 1;
    if (part.empty()) continue;
    std::string folder = result.empty() ? std::string() : result;
    std::string candidate = folder.empty() ? part : (folder.back() == '/' ? folder + part : folder + "/" + part);
    // "." and ".." are never searched for and are kept as written.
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

// POSIX fopen has no text mode, so every 't' is taken out of the mode: "rt" becomes "r". A null
// mode opens for reading.
FILE* plat_fopen(const char* path, const char* mode) {
  std::string m = mode ? mode : "r";
  m.erase(std::remove(m.begin(), m.end(), 't'), m.end());
  return fopen(plat_resolve_path(path).c_str(), m.c_str());
}

// readlink does not add a terminator, so the string is built from the byte count. Example:
// "/opt/dt/drivetest" gives "/opt/dt", with no trailing slash.
std::string plat_program_folder() {
  char buffer[4096];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return std::string();
  std::string path(buffer, size_t(n));
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// A backslash counts too, as plat_resolve_path turns it into a slash.
bool os_path_is_absolute(const std::string& p) { return !p.empty() && (p[0] == '/' || p[0] == '\\'); }

// fdatasync, where EINVAL (a device or pipe that cannot be synchronised) is
// no loss: the data went to the device when it was handed over.
// fdatasync, where EINVAL (a device or pipe that cannot be synchronised) is
// no failure: the data went to it when written. 0, or an errno value.
static int sync_fd(int fd) {
  // Retried while a signal interrupts it. Returns 0 on success, otherwise the errno value.
  while (fdatasync(fd) != 0) {
    if (errno == EINTR) continue;
    return errno == EINVAL ? 0 : errno;
  }
  return 0;
}

// Only data that has already reached the descriptor is synced; bytes still in the FILE's own
// buffer need fflush first.
int os_sync_file_data(FILE* f) { return sync_fd(fileno(f)); }

// Appends to entries without clearing them and skips "." and "..". An entry that stat cannot read
// is listed as a file. Because stat follows links, a link to a folder is listed as a folder. False
// only when the folder cannot be opened.
bool os_read_folder(const std::string& p, std::vector<OsFolderEntry>* entries) {
  DIR* d = opendir(p.empty() ? "." : p.c_str());
  if (!d) return false;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    std::string full = p.empty() ? name : p + "/" + name;
    bool is_folder = stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    entries->push_back({name, is_folder});
  }
  closedir(d);
  return true;
}

// Pipes, devices and folders give false, and *size is left as it was.
bool os_open_file_size(FILE* f, uint64_t* size) {
  struct stat st;
  if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  *size = uint64_t(st.st_size);
  return true;
}

// Falls back to 4096 when sysconf gives no value.
size_t os_page_size() {
  long page = sysconf(_SC_PAGESIZE);
  return page > 0 ? size_t(page) : 4096;
}

// Each path is matched by case first, as plat_fopen does.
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

// -1 when stat fails. The type is not checked, so a folder gives its own st_size.
int64_t plat_file_size(const char* path) {
  struct stat st;
  if (!stat_path(path, &st)) return -1;
  return int64_t(st.st_size);
}

// The mode is reduced by the process umask. A folder that already exists counts as success, but a
// file of that name does not. Parent folders are not created.
bool plat_make_folder(const char* path) {
  std::string p = plat_resolve_path(path);
  if (mkdir(p.c_str(), 0777) == 0) return true;
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool plat_remove_file(const char* path) { return unlink(plat_resolve_path(path).c_str()) == 0; }

// The stamp counts 100-nanosecond steps since 1601. Example: 1 s and 500 ns after 1970 gives (1 +
// 11644473600) × 10000000 + 5 = 116444736010000005.
bool plat_get_write_time(const char* path, uint64_t* stamp) {
  struct stat st;
  if (!stat_path(path, &st)) return false;
  *stamp = (uint64_t(st.st_mtim.tv_sec) + EpochDifference) * 10000000ull + uint64_t(st.st_mtim.tv_nsec) / 100u;
  return true;
}

// The inverse of plat_get_write_time. 116444736010000005 gives tv_sec 1 and tv_nsec 500. Stamps
// before 1970 are refused.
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

// A path that cannot be read reports false. Only the owner's write bit is looked at.
bool plat_is_read_only(const char* path) {
  struct stat st;
  if (!stat_path(path, &st)) return false;
  return (st.st_mode & S_IWUSR) == 0;
}

bool plat_set_read_only(const char* path, bool read_only) {
  std::string p = plat_resolve_path(path);
  struct stat st;
  if (stat(p.c_str(), &st) != 0) return false;
  // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type bits that
  // chmod does not take.
  mode_t mode = st.st_mode & 07777;
  // Read-only clears the owner, group and other write bits; writable sets only the owner's bit
  // back.
  mode = read_only ? (mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
  return chmod(p.c_str(), mode) == 0;
}

// On success the result is true with *error 0. Otherwise *error holds the errno of the step that
// failed.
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
  // Stops at the first line feed found or at the start of the file. Example: size 10000, last '\n'
  // at offset 5000. Block [5904,10000) has none; block [1808,5904) has one at i = 3193, so keep =
  // 5001. With no line feed at all, keep stays 0 and the file is emptied.
  for (int64_t end = int64_t(st.st_size); end > 0 && keep == 0;) {
    const int64_t start = end > int64_t(sizeof block) ? end - int64_t(sizeof block) : 0;
    const ssize_t n = pread(fd, block, size_t(end - start), off_t(start));
    // A short read, for example because the file shrank meanwhile, is reported as EIO.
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
  // A file that is empty or already ends in a line feed is neither truncated nor synced.
  if (keep != int64_t(st.st_size)) {
    while (ftruncate(fd, off_t(keep)) != 0) {
      if (errno == EINTR) continue;
      *error = errno;
      close(fd);
      return false;
    }
    *error = sync_fd(fd);
  }
  // A failure to close is reported only if no earlier step failed.
  if (close(fd) != 0 && *error == 0) *error = errno;
  return *error == 0;
}
