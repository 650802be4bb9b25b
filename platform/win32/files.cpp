// Files and folders on Windows: UTF-8 names through the wide calls. The file
// system matches names without regard to case and takes '\' and '/' alike, so
// data paths are used as they are written.
#include "platform/plat_files.h"

#include <windows.h>

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include "platform/os_files.h"
#include "platform/win32/win32_text.h"

// Converts in two passes, first measuring and then filling; the explicit byte count means no
// terminating null is produced. Empty input returns at once, and a failed conversion (n of 0) also
// gives an empty string.
std::wstring win32_wide(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
  std::wstring wide(size_t(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), n);
  return wide;
}

std::string win32_utf8(const wchar_t* wide) {
  // With a length of -1 the count includes the terminating null, so n of 1 or less means an empty
  // string or a failed conversion.
  int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return std::string();
  std::string utf8(size_t(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8.data(), n, nullptr, nullptr);
  utf8.resize(size_t(n - 1));
  return utf8;
}

// Only maps a null path to an empty string; every other path is returned unchanged.
std::string plat_resolve_path(const char* path) { return path ? path : ""; }

std::string plat_program_folder() {
  wchar_t buffer[4096];
  DWORD n = GetModuleFileNameW(nullptr, buffer, 4096);
  // A result of 4096 means the name was cut short, so it is treated as a failure.
  if (n == 0 || n >= 4096) return std::string();
  std::string path = win32_utf8(buffer);
  // The folder is everything before the last separator of either kind, e.g. "C:\Game\run.exe"
  // gives "C:\Game".
  size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool os_path_is_absolute(const std::string& p) {
  if (!p.empty() && (p[0] == '/' || p[0] == '\\')) return true;
  // Only the second character must be ':', so a drive-relative "C:data" also counts as absolute.
  return p.size() >= 2 && p[1] == ':' && isalpha(static_cast<unsigned char>(p[0]));
}

FILE* plat_fopen(const char* path, const char* mode) {
  // Always binary: the bytes written are the bytes stored, as on Linux.
  std::string m;
  // Strips 't' and 'b' and appends one 'b': "wt" becomes "wb", "r+b" stays "r+b", and a null mode
  // becomes "rb".
  for (const char* c = mode ? mode : "r"; *c; c++)
    if (*c != 't' && *c != 'b') m += *c;
  m += 'b';
  return _wfopen(win32_wide(plat_resolve_path(path)).c_str(), win32_wide(m).c_str());
}

// Returns 0 or an errno value, taking the Windows error into that form.
int os_sync_file_data(FILE* f) {
  HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f)));
  if (h == INVALID_HANDLE_VALUE) return EBADF;
  if (FlushFileBuffers(h)) return 0;
  DWORD e = GetLastError();
  // A console or pipe cannot be flushed: the data went to it when handed over.
  if (e == ERROR_INVALID_HANDLE || e == ERROR_INVALID_FUNCTION) return 0;
  return e == ERROR_DISK_FULL || e == ERROR_HANDLE_DISK_FULL ? ENOSPC : EIO;
}

// Fails when the path does not exist or cannot be read; every query below treats that failure as
// false or -1.
static bool attributes(const char* path, WIN32_FILE_ATTRIBUTE_DATA* data) {
  return GetFileAttributesExW(win32_wide(plat_resolve_path(path)).c_str(), GetFileExInfoStandard, data) != 0;
}

bool plat_file_exists(const char* path) {
  WIN32_FILE_ATTRIBUTE_DATA d;
  return attributes(path, &d) && !(d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool plat_folder_exists(const char* path) {
  WIN32_FILE_ATTRIBUTE_DATA d;
  return attributes(path, &d) && (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

int64_t plat_file_size(const char* path) {
  WIN32_FILE_ATTRIBUTE_DATA d;
  if (!attributes(path, &d)) return -1;
  // Joins the two 32-bit halves, e.g. high 1 and low 5 give 4294967301.
  return int64_t((uint64_t(d.nFileSizeHigh) << 32) | d.nFileSizeLow);
}

bool plat_make_folder(const char* path) {
  if (CreateDirectoryW(win32_wide(plat_resolve_path(path)).c_str(), nullptr)) return true;
  // CreateDirectoryW fails when the name already exists; the result is true only if that name is a
  // folder, so an existing file of that name gives false.
  return plat_folder_exists(path);
}

bool plat_remove_file(const char* path) { return DeleteFileW(win32_wide(plat_resolve_path(path)).c_str()) != 0; }

bool plat_get_write_time(const char* path, uint64_t* stamp) {
  WIN32_FILE_ATTRIBUTE_DATA d;
  if (!attributes(path, &d)) return false;
  *stamp = (uint64_t(d.ftLastWriteTime.dwHighDateTime) << 32) | d.ftLastWriteTime.dwLowDateTime;
  return true;
}

bool plat_set_write_time(const char* path, uint64_t stamp) {
  if (stamp < Win32EpochDifference) return false;  // as on Linux: nothing before 1970
  // FILE_FLAG_BACKUP_SEMANTICS lets this open a folder as well as a file, and the share flags let
  // it open a file that others hold open.
  HANDLE h = CreateFileW(win32_wide(plat_resolve_path(path)).c_str(), FILE_WRITE_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  FILETIME t;
  t.dwLowDateTime = DWORD(stamp & 0xffffffffu);
  t.dwHighDateTime = DWORD(stamp >> 32);
  // The null arguments leave the creation and access times untouched; only the last write time
  // changes.
  bool ok = SetFileTime(h, nullptr, nullptr, &t) != 0;
  CloseHandle(h);
  return ok;
}

bool plat_is_read_only(const char* path) {
  WIN32_FILE_ATTRIBUTE_DATA d;
  return attributes(path, &d) && (d.dwFileAttributes & FILE_ATTRIBUTE_READONLY);
}

bool plat_set_read_only(const char* path, bool read_only) {
  std::wstring p = win32_wide(plat_resolve_path(path));
  DWORD a = GetFileAttributesW(p.c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return false;
  a = read_only ? (a | FILE_ATTRIBUTE_READONLY) : (a & ~DWORD(FILE_ATTRIBUTE_READONLY));
  // Clearing the flag on a file with no other attribute leaves 0, which is written as
  // FILE_ATTRIBUTE_NORMAL instead.
  if (a == 0) a = FILE_ATTRIBUTE_NORMAL;
  return SetFileAttributesW(p.c_str(), a) != 0;
}

bool os_read_folder(const std::string& p, std::vector<OsFolderEntry>* entries) {
  // An empty path lists the current folder; entries are appended to the vector, which is never
  // cleared.
  std::string pattern = p.empty() ? std::string("*") : p + "\\*";
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW(win32_wide(pattern).c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;  // an empty folder
  do {
    std::string name = win32_utf8(found.cFileName);
    if (name == "." || name == "..") continue;
    entries->push_back({name, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
  } while (FindNextFileW(h, &found));
  FindClose(h);
  return true;
}

bool os_open_file_size(FILE* f, uint64_t* size) {
  struct _stat64 st;
  // Only regular files qualify, so a console or pipe gives false.
  if (_fstat64(_fileno(f), &st) != 0 || !(st.st_mode & _S_IFREG)) return false;
  *size = uint64_t(st.st_size);
  return true;
}

size_t os_page_size() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  // A reported size of 0 falls back to 4096.
  return info.dwPageSize > 0 ? size_t(info.dwPageSize) : 4096;
}

// Example: for a 10000-byte file whose last line feed is at offset 9000, the first block read is
// bytes 5904 to 9999, keep becomes 9001 and the file is cut to 9001 bytes. With no line feed at
// all, keep stays 0 and the file is emptied; a file that already ends in a line feed, or an empty
// one, is left as it is.
bool plat_file_cut_to_whole_lines(const char* path, int* error) {
  *error = 0;
  int fd = _wopen(win32_wide(plat_resolve_path(path)).c_str(), _O_RDWR | _O_BINARY);
  if (fd < 0) {
    *error = errno;
    return false;
  }
  const int64_t size = _lseeki64(fd, 0, SEEK_END);
  if (size < 0) {
    *error = errno;
    _close(fd);
    return false;
  }
  // Back from the end in blocks to the last line feed; what follows it is a
  // line cut short.
  int64_t keep = 0;
  char block[4096];
  for (int64_t end = size; end > 0 && keep == 0;) {
    const int64_t start = end > int64_t(sizeof block) ? end - int64_t(sizeof block) : 0;
    if (_lseeki64(fd, start, SEEK_SET) != start) {
      *error = errno;
      _close(fd);
      return false;
    }
    const int n = _read(fd, block, unsigned(end - start));
    if (n != int(end - start)) {
      *error = n < 0 ? errno : EIO;
      _close(fd);
      return false;
    }
    for (int i = n; i > 0; i--) {
      if (block[i - 1] == '\n') {
        keep = start + i;
        break;
      }
    }
    end = start;
  }
  if (keep != size) {
    const errno_t e = _chsize_s(fd, keep);
    if (e != 0) {
      *error = e;
      _close(fd);
      return false;
    }
    // The flush makes the shorter length reach the disk, and its failures are mapped as in
    // os_sync_file_data.
    HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (h == INVALID_HANDLE_VALUE) *error = EBADF;
    else if (!FlushFileBuffers(h)) {
      const DWORD w = GetLastError();
      *error = w == ERROR_DISK_FULL || w == ERROR_HANDLE_DISK_FULL ? ENOSPC : EIO;
    }
  }
  // A close failure is reported only when no earlier error was recorded, so *error holds the first
  // failure.
  if (_close(fd) != 0 && *error == 0) *error = errno;
  return *error == 0;
}
