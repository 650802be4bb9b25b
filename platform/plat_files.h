// Files and folders by the relative backslash paths the data uses
// ("Autos\kzl\kzl.txt"). '\' and '/' both separate components; where a
// component does not exist with the exact name, an entry of the same name in
// another case is taken (data comes from case-insensitive file systems).
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

// Host path for a data path. Components that exist are matched (exactly, else
// without regard to case); the rest is kept as written, so a file about to be
// created lands in the matched folder.
std::string plat_resolve_path(const char* path);

// True when name, a file name taken from data (a scenario, mesh, material or
// car file) and placed in folder (a path the program chose), stays inside the
// working directory: name is not absolute and has no drive letter, and its
// ".." components never climb above the working directory. A folder outside
// the working directory (given as an absolute path) counts as its top: the
// name may not leave it. Names that fail are treated like missing files.
bool plat_data_name_inside(const char* folder, const char* name);

// fopen of the resolved path. Modes as in C; text mode does nothing special
// (writers that need CR LF write it themselves).
FILE* plat_fopen(const char* path, const char* mode);

// Durability of a file written in steps, without waiting for the disk: hands
// the stream's buffer to the system now (a crash of the program then loses
// nothing written so far) and has a worker thread write the file's data to the
// disk (fdatasync; a power cut then loses nothing handed over before the
// worker's write began). A request while the worker is still writing is kept
// and runs when it is done. The caller never waits for the disk. False with
// *error (an errno value) when handing over failed or an earlier disk write of
// the worker failed. A file that cannot be synchronised at all (a device or
// pipe, EINVAL) only has its buffer handed over.
bool plat_file_sync_background(FILE* f, int* error);
// Waits for the worker of f, hands over what the stream still holds, writes
// the file's data to the disk and closes f (always, also on failure). False
// with *error for the first step that failed, the worker's included.
bool plat_file_close_synced(FILE* f, int* error);
// For a closed text file whose writing failed part-way (a full disk stops a
// write inside a line): cuts the file back to just after its last line feed
// (to nothing when it has none) and writes it to the disk, so it ends with a
// whole line. A file that ends in a line feed is left as it is. False with
// *error (an errno value) when the file cannot be opened, read or cut.
bool plat_file_cut_to_whole_lines(const char* path, int* error);

bool plat_file_exists(const char* path);    // a regular file
bool plat_folder_exists(const char* path);  // a folder
// Size in bytes, -1 when the file cannot be examined.
int64_t plat_file_size(const char* path);
bool plat_make_folder(const char* path);    // true when it exists afterwards
bool plat_remove_file(const char* path);

// Last-write time in 100-nanosecond units since 1601-01-01 UTC (the stamp stored
// in packed texture files). Only equality of stamps matters to callers.
bool plat_get_write_time(const char* path, uint64_t* stamp);
bool plat_set_write_time(const char* path, uint64_t stamp);

// The read-only attribute is the owner's write permission.
bool plat_is_read_only(const char* path);   // false when missing
bool plat_set_read_only(const char* path, bool read_only);

// Lists a folder as a Windows folder search does: "." and ".." first, then the
// entries ordered by their names compared in upper case (the order NTFS lists
// them in), so every machine sees the same order. Calls fn once per entry until
// it returns false. Returns false when the folder cannot be opened.
typedef bool (*PlatFolderEntryFn)(const char* name, bool is_folder, void* context);
bool plat_list_folder(const char* path, PlatFolderEntryFn fn, void* context);
// The folder that holds the running program, "" when it cannot be found.
std::string plat_program_folder();
// Makes a new, empty folder of the calling user's own in the system's folder
// for temporary files, named prefix and a random suffix; its path, or "" when
// none could be made.
std::string plat_make_temp_folder(const char* prefix);
