// Files and folders for data paths written with backslashes and in any case:
// the rules every system shares. What differs per system is in
// platform/posix/files.cpp and platform/win32/files.cpp.
#include "platform/plat_files.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/os_files.h"
#include "platform/plat_os.h"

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
  bool absolute = os_path_is_absolute(f);
  long depth = 0;
  std::vector<std::string> parts = path_components(f);
  if (absolute) {
    char cwd[4096];
    if (plat_current_directory(cwd, sizeof cwd) == 0) return 0;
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

namespace {

// The worker that writes one file's data to the disk. Its lock is held only
// to hand over a request or a result, never during the disk write, so the
// caller's frame does not wait for the disk.
struct BackgroundSync {
  FILE* file = nullptr;
  std::thread worker;
  std::mutex lock;
  std::condition_variable wake;
  bool requested = false;
  bool stop = false;
  int error = 0;  // the first failed disk write, 0 while none failed
};

std::vector<std::unique_ptr<BackgroundSync>> BackgroundSyncs;

void run_background_sync(BackgroundSync* b) {
  std::unique_lock<std::mutex> held(b->lock);
  for (;;) {
    b->wake.wait(held, [b] { return b->requested || b->stop; });
    if (b->requested) {
      b->requested = false;
      held.unlock();
      int e = os_sync_file_data(b->file);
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
    try {
      made->worker = std::thread(run_background_sync, made.get());
    } catch (const std::system_error& e) {
      // No thread to spare: this once the caller waits for the disk.
      *error = os_sync_file_data(f);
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
  int e = os_sync_file_data(f);
  if (e != 0) keep(e);
  if (fclose(f) != 0) keep(errno);
  return *error == 0;
}

namespace {
struct FolderEntry {
  std::string name, upper;
  bool is_folder;
};
}  // namespace

bool plat_list_folder(const char* path, PlatFolderEntryFn fn, void* context) {
  std::vector<OsFolderEntry> found;
  if (!os_read_folder(plat_resolve_path(path), &found)) return false;
  std::vector<FolderEntry> entries;
  for (OsFolderEntry& e : found) {
    std::string upper = e.name;
    for (char& ch : upper) ch = char(toupper(static_cast<unsigned char>(ch)));
    entries.push_back({std::move(e.name), upper, e.is_folder});
  }
  std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) {
    return a.upper != b.upper ? a.upper < b.upper : a.name < b.name;
  });
  if (!fn(".", true, context)) return true;
  if (!fn("..", true, context)) return true;
  for (const FolderEntry& e : entries)
    if (!fn(e.name.c_str(), e.is_folder, context)) break;
  return true;
}

std::string plat_make_temp_folder(const char* prefix) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  if (ec) return std::string();
  std::random_device random;
  for (int attempt = 0; attempt < 100; attempt++) {
    char name[96];
    snprintf(name, sizeof name, "%s%08x", prefix ? prefix : "", unsigned(random()));
    fs::path folder = base / name;
    // True only when this call made it: the folder is ours alone.
    if (fs::create_directory(folder, ec)) {
      fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
      return folder.string();
    }
    if (ec && !fs::exists(folder)) return std::string();
  }
  return std::string();
}
