// What the portable file functions (files.cpp) need of the operating system;
// one implementation per system in platform/posix/ and platform/win32/.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// An absolute path: from the root, a network share or a drive letter.
bool os_path_is_absolute(const std::string& path);
// Writes the data of f (already flushed) to the disk. 0, or an errno value.
int os_sync_file_data(FILE* f);
// The entries of a folder (a resolved path; "" is the working directory)
// without "." and "..", in any order. False when it cannot be opened.
struct OsFolderEntry {
  std::string name;
  bool is_folder;
};
bool os_read_folder(const std::string& folder, std::vector<OsFolderEntry>* entries);
// The size of an open regular file; false for a device, pipe or failure.
bool os_open_file_size(FILE* f, uint64_t* size);
// The size of a memory page.
size_t os_page_size();
