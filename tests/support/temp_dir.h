// A temporary folder for one test, made fresh and removed with everything in it.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/plat_files.h"

struct TempDir {
  std::filesystem::path path;
  TempDir() {
    std::string made = plat_make_temp_folder("dt_test_");
    if (made.empty()) std::abort();
    path = made;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(path, ec);
  }
  std::string file(const std::string& rel) const { return (path / rel).string(); }
  // Writes bytes exactly as given (no line-end translation); makes parent folders.
  std::string write(const std::string& rel, const std::string& bytes) const {
    std::filesystem::path p = path / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }
};

// A fresh temporary folder that is the working directory while the object
// lives, as the programs run in their working directory; the previous one
// comes back after.
struct TempWorkDir {
  TempDir dir;
  std::filesystem::path previous;
  TempWorkDir() {
    std::error_code ec;
    previous = std::filesystem::current_path(ec);
    if (ec) previous = "/";
    std::filesystem::current_path(dir.path, ec);
    if (ec) std::abort();
  }
  ~TempWorkDir() {
    std::error_code ec;
    std::filesystem::current_path(previous, ec);
    if (ec) std::abort();
  }
};

inline std::string read_file_bytes(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
