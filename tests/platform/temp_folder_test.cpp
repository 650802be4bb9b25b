// The portable helpers the tools and tests use instead of system calls: a
// fresh temporary folder of their own, the program's folder, error texts.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/plat_files.h"
#include "platform/plat_os.h"

namespace fs = std::filesystem;

// Two calls with one prefix give distinct paths. Each is an empty folder directly inside the
// system temporary directory, named with the prefix, and readable, writable and searchable by its
// owner alone.
TEST(TempFolder, EachCallMakesANewEmptyFolderOfTheUsersOwn) {
  std::string a = plat_make_temp_folder("dt_temp_test_");
  std::string b = plat_make_temp_folder("dt_temp_test_");
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  EXPECT_NE(a, b);
  for (const std::string& f : {a, b}) {
    EXPECT_TRUE(fs::is_directory(f));
    EXPECT_TRUE(fs::is_empty(f));
    EXPECT_EQ(fs::path(f).parent_path(), fs::temp_directory_path());
    EXPECT_EQ(fs::path(f).filename().string().rfind("dt_temp_test_", 0), 0u) << f;
    EXPECT_EQ(fs::status(f).permissions() & fs::perms::all, fs::perms::owner_all) << f;
  }
  // The caller removes the folders.
  fs::remove_all(a);
  fs::remove_all(b);
}

TEST(ProgramFolder, HoldsTheRunningProgram) {
  std::string folder = plat_program_folder();
  ASSERT_FALSE(folder.empty());
  // The folder is taken to be right when it holds this test binary, under either name.
  EXPECT_TRUE(fs::exists(fs::path(folder) / "test_platform") || fs::exists(fs::path(folder) / "test_platform.exe"))
      << folder;
}

TEST(ErrorText, WordsSystemErrorsAsTheCLibraryDoes) {
  // The texts match the C library's usual strerror wording for these two codes.
  EXPECT_STREQ(plat_error_text(ECONNREFUSED), "Connection refused");
  EXPECT_STREQ(plat_error_text(ENOENT), "No such file or directory");
}
