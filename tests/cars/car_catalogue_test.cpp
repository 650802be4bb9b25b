// The car catalogue scan.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "car_files.h"
#include "cars/car_catalogue.h"

static std::string minimal_car(const char* title) { return crlf(std::string("!x,\"") + title + "\"\n#KLAS\n1\n"); }

TEST(CarCatalogue, ScanFindsCarFoldersInListingOrder) {
  WorkDir w;
  w.car("zeta", minimal_car("z"));
  w.car("Alpha", minimal_car("a"));
  w.car("beta", crlf("no header\n"));                // unreadable: skipped
  w.car(".hidden", minimal_car("h"));                // dot folder: skipped
  w.car("twelve_chars", minimal_car("t"));           // name too long for the record: skipped
  w.dir.write("Autos/plain.txt", minimal_car("p"));  // not a folder
  w.dir.write("Autos/empty/readme", "");             // folder without a car file

  testing::internal::CaptureStderr();
  scan_cars();
  std::string out = testing::internal::GetCapturedStderr();

  ASSERT_EQ(CarCatalogueCount, 2);
  EXPECT_STREQ(CarCatalogueList[0]->Name, "Alpha");
  EXPECT_STREQ(CarCatalogueList[1]->Name, "zeta");
  EXPECT_EQ(CarCatalogueList[0], &CarCatalogue[0]);
  EXPECT_EQ(CarCatalogueList[1], &CarCatalogue[1]);  // the failed read's slot was reused
  EXPECT_EQ(out, "Scanning Autos:\n Found: \"Alpha\"\n Found: \"zeta\"\n");
}

TEST(CarCatalogue, FolderNamesWithPathSeparatorsAreSkipped) {
  WorkDir w;
  // A folder whose name, read as a data path, climbs out of Autos: its car
  // file path "Autos\a\..\..\b\a\..\..\b.txt" names b.txt in the working folder.
  w.dir.write("Autos/a\\..\\..\\b/readme", "");
  w.dir.write("Autos/a/readme", "");
  w.dir.write("b/a/readme", "");
  w.dir.write("b.txt", minimal_car("outside"));
  w.car("kzl", minimal_car("k"));
  testing::internal::CaptureStderr();
  scan_cars();
  std::string out = testing::internal::GetCapturedStderr();
  ASSERT_EQ(CarCatalogueCount, 1);
  EXPECT_STREQ(CarCatalogueList[0]->Name, "kzl");
  EXPECT_EQ(out, "Scanning Autos:\n Found: \"kzl\"\n");
}

TEST(CarCatalogue, KeepsTheFirst128Cars) {
  WorkDir w;
  for (int i = 0; i < 129; i++) {
    char name[16];
    snprintf(name, sizeof name, "c%03d", i);
    w.car(name, minimal_car(name));
  }
  testing::internal::CaptureStderr();
  scan_cars();
  std::string out = testing::internal::GetCapturedStderr();
  ASSERT_EQ(CarCatalogueCount, 128);
  EXPECT_STREQ(CarCatalogueList[0]->Name, "c000");
  EXPECT_STREQ(CarCatalogueList[127]->Name, "c127");
  EXPECT_EQ(out.find("c128"), std::string::npos);
}

TEST(CarCatalogue, NoAutosFolderGivesAnEmptyCatalogue) {
  WorkDir w;
  testing::internal::CaptureStderr();
  scan_cars();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Scanning Autos:\n");
  EXPECT_EQ(CarCatalogueCount, 0);
}
