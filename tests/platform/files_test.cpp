/*
 * Tests the file layer, which maps data paths written with backslashes and in any case onto the
 * real host tree, along with the operations built on it: existence, size, opening and removing
 * files, creating folders, write times, the read-only flag, folder listing, and the check that
 * names from data stay inside the working directory. Each test builds its files in a fresh
 * TempWorkDir, and relative paths are resolved against it. plat_list_folder hands each entry to a
 * callback together with an untyped context pointer.
 */
#include "platform/plat_files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using InTempDir = TempWorkDir;

// One entry from plat_list_folder, recorded in the order the callback received it.
struct Listed {
  std::string name;
  bool is_folder;
};

// The context must point to a std::vector<Listed>. Returning true asks the listing to go on.
bool collect(const char* name, bool is_folder, void* context) {
  static_cast<std::vector<Listed>*>(context)->push_back({name, is_folder});
  return true;
}

}  // namespace

// Each path part is matched against the existing entries without regard to case. Once a part
// matches nothing, that part and all later parts are kept as written, which is why "nowhere\Autos"
// keeps its case even though Autos exists at the top.
TEST(Paths, BackslashesAndCaseAreResolved) {
  InTempDir t;
  t.dir.write("Scenarios/Vexar/Extra/Sky.tga", "sky");
  t.dir.write("Autos/kzl/kzl.txt", "car");
  const struct {
    const char* data_path;
    const char* host_path;
  } cases[] = {
      {"Scenarios\\Vexar\\Extra\\Sky.tga", "Scenarios/Vexar/Extra/Sky.tga"},
      {"scenarios\\vexar\\extra\\SKY.TGA", "Scenarios/Vexar/Extra/Sky.tga"},
      {"AUTOS/Kzl\\KZL.txt", "Autos/kzl/kzl.txt"},
      {"autos\\kzl\\missing.txt", "Autos/kzl/missing.txt"},   // kept as written once nothing matches
      {"nowhere\\Autos\\kzl.txt", "nowhere/Autos/kzl.txt"},
      {".\\autos\\KZL", "./Autos/kzl"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(plat_resolve_path(c.data_path), c.host_path) << c.data_path;
  EXPECT_TRUE(plat_file_exists("SCENARIOS\\VEXAR\\EXTRA\\sky.tga"));
  EXPECT_FALSE(plat_file_exists("scenarios\\vexar\\extra"));  // a folder, not a file
  EXPECT_TRUE(plat_folder_exists("scenarios\\vexar\\extra"));
  EXPECT_EQ(plat_file_size("autos\\KZL\\kzl.TXT"), 3);
  EXPECT_EQ(plat_file_size("autos\\KZL\\none.txt"), -1);

  // Absolute host paths resolve the same way below their existing part.
  std::string absolute = t.dir.path.string() + "\\SCENARIOS\\vexar\\extra\\sky.tga";
  EXPECT_EQ(plat_resolve_path(absolute.c_str()), t.dir.file("Scenarios/Vexar/Extra/Sky.tga"));
}

// A new file takes the existing folder's spelling but keeps its own name as given.
TEST(Paths, NewFilesLandInTheMatchedFolder) {
  InTempDir t;
  t.dir.write("ScreenShots/keep.txt", "");
  FILE* f = plat_fopen("screenshots\\ScrShot0001.BMP", "wb");
  ASSERT_NE(f, nullptr);
  fputs("BM", f);
  fclose(f);
  EXPECT_EQ(read_file_bytes(t.dir.file("ScreenShots/ScrShot0001.BMP")), "BM");
  EXPECT_TRUE(plat_make_folder("SCREENSHOTS\\Sub"));
  EXPECT_TRUE(plat_folder_exists("ScreenShots/Sub"));
  EXPECT_TRUE(plat_make_folder("screenshots\\sub"));  // exists already: still true
  EXPECT_TRUE(plat_remove_file("SCREENSHOTS\\scrshot0001.bmp"));
  EXPECT_FALSE(plat_file_exists("ScreenShots\\ScrShot0001.BMP"));
  EXPECT_FALSE(plat_remove_file("ScreenShots\\ScrShot0001.BMP"));
  EXPECT_EQ(plat_fopen("missing\\file.txt", "rb"), nullptr);
}

// Subtracting 11644473600 seconds (1601 to 1970) from 12728300889 gives the Unix seconds
// 1083827289 that stat reports.
TEST(FileAttributes, WriteTimeRoundTrip) {
  InTempDir t;
  t.dir.write("Tex/a.tga", "x");
  // 2004-05-06 07:08:09.1234567 UTC in 100 ns units since 1601.
  const uint64_t stamp = 12728300889ull * 10000000ull + 1234567ull;
  ASSERT_TRUE(plat_set_write_time("tex\\A.TGA", stamp));
  uint64_t read = 0;
  ASSERT_TRUE(plat_get_write_time("TEX\\a.tga", &read));
  EXPECT_EQ(read, stamp);
  struct stat st;
  ASSERT_EQ(stat(t.dir.file("Tex/a.tga").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1083827289);  // the same instant in Unix time
  EXPECT_FALSE(plat_get_write_time("tex\\none.tga", &read));
  EXPECT_FALSE(plat_set_write_time("tex\\none.tga", stamp));
}

// Setting read-only clears every write bit (0222), and clearing it makes the file writable again.
// A missing file reports false for both calls.
TEST(FileAttributes, ReadOnlyFlag) {
  InTempDir t;
  t.dir.write("Autos/kzl/kzl.txt", "car");
  EXPECT_FALSE(plat_is_read_only("autos\\kzl\\kzl.txt"));
  ASSERT_TRUE(plat_set_read_only("autos\\kzl\\kzl.txt", true));
  EXPECT_TRUE(plat_is_read_only("Autos\\kzl\\kzl.txt"));
  struct stat st;
  ASSERT_EQ(stat(t.dir.file("Autos/kzl/kzl.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0222, 0u);
  ASSERT_TRUE(plat_set_read_only("autos\\kzl\\kzl.txt", false));
  EXPECT_FALSE(plat_is_read_only("autos\\kzl\\kzl.txt"));
  EXPECT_FALSE(plat_is_read_only("autos\\kzl\\none.txt"));
  EXPECT_FALSE(plat_set_read_only("autos\\kzl\\none.txt", true));
}

// After "." and "..", names are sorted with letters compared in upper case, so "A.txt" comes
// before "a2" because '.' sorts below '2', and "_under" comes after "Zed" because '_' sorts above
// 'Z'.
TEST(Folders, ListingOrderAndKinds) {
  InTempDir t;
  t.dir.write("Autos/b.txt", "");
  t.dir.write("Autos/A.txt", "");
  t.dir.write("Autos/_under", "");
  t.dir.write("Autos/Zed/x", "");
  t.dir.write("Autos/a2/x", "");
  t.dir.write("Autos/kzl/x", "");
  std::vector<Listed> got;
  ASSERT_TRUE(plat_list_folder("autos", collect, &got));
  const Listed expected[] = {{".", true},      {"..", true},   {"A.txt", false}, {"a2", true},
                             {"b.txt", false}, {"kzl", true},  {"Zed", true},    {"_under", false}};
  ASSERT_EQ(got.size(), std::size(expected));
  for (size_t i = 0; i < got.size(); i++) {
    EXPECT_EQ(got[i].name, expected[i].name) << i;
    EXPECT_EQ(got[i].is_folder, expected[i].is_folder) << got[i].name;
  }

  // The callback ends the listing by returning false.
  int calls = 0;
  // The callback returns false on its third call; the listing then stops early but still reports
  // success.
  auto stop_after_three = [](const char*, bool, void* c) { return ++*static_cast<int*>(c) < 3; };
  EXPECT_TRUE(plat_list_folder("Autos", stop_after_three, &calls));
  EXPECT_EQ(calls, 3);

  // A missing folder, or a path that names a file, returns false and never calls the callback.
  std::vector<Listed> none;
  EXPECT_FALSE(plat_list_folder("Missing", collect, &none));
  EXPECT_FALSE(plat_list_folder("autos\\b.txt", collect, &none));  // a file is not a folder
  EXPECT_TRUE(none.empty());
}

// Names from data files may use ".." only while the path stays inside the
// working directory; absolute names, drive letters and names that climb out
// are refused.
TEST(Paths, DataNamesStayInsideTheWorkingDirectory) {
  // The name is resolved against the folder, and it is refused as soon as any step climbs above
  // the working directory, even if later steps come back in. When the folder lies outside the
  // working directory, that folder itself becomes the limit.
  InTempDir t;
  const std::string inside = t.dir.path.string() + "/Scenarios/Vexar/Textures";
  const std::string outside = t.dir.path.parent_path().string();
  const struct {
    std::string folder, name;
    bool allowed;
  } cases[] = {
      {"Scenarios\\Vexar\\Textures", "road.tga", true},
      {"Scenarios\\Vexar\\Textures", "..\\..\\..\\stdstuff\\sun1.tga", true},  // back to the top, then down
      {"Scenarios\\Vexar\\Textures", "..\\..\\..\\..\\x.tga", false},          // one level above the top
      {"Scenarios\\Vexar\\Textures", "../../../../x.tga", false},
      {"Scenarios\\Vexar\\Textures", "a\\..\\..\\..\\..\\..\\x.tga", false},
      {"Scenarios\\Vexar\\Textures", ".\\.\\..\\.\\road.tga", true},
      {"Scenarios\\Vexar\\Textures", "\\etc\\passwd", false},  // absolute
      {"Scenarios\\Vexar\\Textures", "/etc/passwd", false},
      {"Scenarios\\Vexar\\Textures", "\\\\server\\share\\x.tga", false},
      {"Scenarios\\Vexar\\Textures", "C:\\x.tga", false},  // drive letter
      {"Scenarios\\Vexar\\Textures", "c:x.tga", false},
      {"Scenarios\\Vexar\\Textures", "...tga", true},  // an ordinary name here
      {"", "kzl.txt", true},
      {"", "..\\kzl.txt", false},
      {"Autos\\kzl", "..\\..\\Autos\\kzl\\rad_vl.mox", true},
      {"", "..\\" + t.dir.path.filename().string() + "\\x.tga", false},  // out and back in: refused
      {inside, "..\\..\\..\\Config.ini", true},             // absolute folder inside the working directory
      {inside, "..\\..\\..\\..\\Config.ini", false},
      {outside, "x.tga", true},                              // a folder outside: names stay in it
      {outside, "..\\x.tga", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(plat_data_name_inside(c.folder.c_str(), c.name.c_str()), c.allowed) << c.folder << " | " << c.name;
}
