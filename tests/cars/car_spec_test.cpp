// Reading and writing car parameter files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "car_files.h"
#include "cars/car_spec.h"
#include "platform/plat_files.h"
#include "vehicle/car_state.h"

// Returns true only when every LF has a CR before it and every CR has an LF after it; an empty
// string passes, and "a\r\nb\n" fails at its last LF.
static bool has_only_crlf_line_ends(const std::string& bytes) {
  for (size_t i = 0; i < bytes.size(); i++) {
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) return false;
    if (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')) return false;
  }
  return true;
}

// write_car_spec takes a CarState, so the spec is wrapped in a throwaway one; the tests then read
// the result from Autos/<name>/<name>.txt.
static void save(CarSpec* spec) {
  auto car = std::make_unique<CarState>();
  car->spec = spec;
  write_car_spec(car.get());
}

// FullCarText is converted to CR LF line ends because the reader rejects LF-only files (see
// HeaderCases).
TEST(CarSpecFile, FullFileReadsEveryField) {
  WorkDir w;
  w.car("kzl", crlf(FullCarText));
  CarSpec s{};
  ASSERT_TRUE(read_car_spec("kzl", &s));
  EXPECT_STREQ(s.Name, "kzl");
  EXPECT_STREQ(s.Title, "MY CAR");
  EXPECT_FLOAT_EQ(s.ReifXposV, 7.5f);
  EXPECT_FLOAT_EQ(s.ReifZposH, -12.5f);
  EXPECT_FLOAT_EQ(s.ReifRadius, 3.1f);
  EXPECT_STREQ(s.RadModell, "rad");
  EXPECT_FLOAT_EQ(s.FederCof, 30000.0f);
  EXPECT_EQ(s.TextAnzahl, 2);
  EXPECT_STREQ(s.Texte[1], "cd");
  EXPECT_FLOAT_EQ(s.NmKurve[7], 150.0f);
  EXPECT_FLOAT_EQ(s.NmKurve[8], 0.0f);
  EXPECT_FLOAT_EQ(s.DrehzahlMax, 6500.0f);  // line 2 replaces line 1
  EXPECT_FLOAT_EQ(s.Gang1[0], -3.5f);
  EXPECT_FLOAT_EQ(s.Gang2[6], 0.85f);
  EXPECT_EQ(s.GangZahl, 5);
  EXPECT_FLOAT_EQ(s.GripWert3, 0.5f);
  EXPECT_FLOAT_EQ(s.GripWert4, 0.6f);
  EXPECT_FLOAT_EQ(s.Masse, 1200.0f);
  EXPECT_FLOAT_EQ(s.LitsWert9, 9.0f);
  EXPECT_FLOAT_EQ(s.VcamWert3, 1.0f);
  EXPECT_FLOAT_EQ(s.VcamWert6, 3.0f);
  EXPECT_EQ(s.Klasse, 1);
  EXPECT_EQ(s.NMFktReal, 10);
  EXPECT_EQ(s.NMFaktFun, 90);
  EXPECT_EQ(s.GewichtV, 55);
  EXPECT_EQ(s.BremsH, 160);
  EXPECT_FLOAT_EQ(s.Stabi, 0.35f);
  EXPECT_FLOAT_EQ(s.NMStep, 250.7f);
  EXPECT_FLOAT_EQ(s.HintAchs, 4.1f);
  EXPECT_EQ(s.BremsV2, 320);
  EXPECT_FLOAT_EQ(s.SchwpHoc2, 1.25f);
  EXPECT_EQ(s.BremsLichtMat[2], -1);
  EXPECT_EQ(s.SchRedH, 60);
  EXPECT_EQ(s.Antrieb, 1);
  EXPECT_EQ(s.SperrDiff, 70);
}

// Reads, saves, reads again and saves again; the two writes must be byte-equal and the two records
// equal apart from NMStep.
TEST(CarSpecFile, ReadWriteReadRoundTrip) {
  WorkDir w;
  w.car("kzl", crlf(FullCarText));
  CarSpec first{}, second{};
  ASSERT_TRUE(read_car_spec("kzl", &first));
  save(&first);
  std::string written = read_file_bytes(w.dir.file("Autos/kzl/kzl.txt"));
  ASSERT_TRUE(read_car_spec("kzl", &second));
  save(&second);
  std::string rewritten = read_file_bytes(w.dir.file("Autos/kzl/kzl.txt"));

  // NMStep is written as a whole number, so the records agree from the
  // second read on; restore it to compare the rest.
  EXPECT_FLOAT_EQ(second.NMStep, 250.0f);
  second.NMStep = first.NMStep;
  // The byte compare also covers padding, which works because both records start value-initialised
  // with {} and are filled by the same reader.
  EXPECT_EQ(memcmp(&first, &second, sizeof first), 0);
  EXPECT_EQ(written, rewritten);
  EXPECT_TRUE(has_only_crlf_line_ends(written));
  // An rfind from position 0 is a starts-with check: the header comes first and REIF is the first
  // chunk.
  EXPECT_EQ(written.rfind("!kzl,\"MY CAR\"\r\n#REIF\r\n7.5,7.4,13.5,-12.5,3.1,rad,2.5,4.5,1500,30000\r\n", 0), 0u);
  EXPECT_NE(written.find("\r\n#NMKU\r\n100,150,200,220,230,220,200,150,0,0,0,0,0,0,0,0\r\n"), std::string::npos);
  // GETR writes two lines, each with the rpm limit, the gear count and eight ratios.
  EXPECT_NE(written.find("\r\n#GETR\r\n6500,5,-3.5,0,3.5,2.1,1.4,1,0.8,0\r\n6500,5,-3.6,0,3.6,2.2,1.5,1.1,0.85,0\r\n"),
            std::string::npos);
  EXPECT_NE(written.find("\r\n#FAKT\r\n250,4.1,1\r\n"), std::string::npos);
  EXPECT_NE(written.find("\r\n#REFU\r\n10,90\r\n#SCHW\r\n55,1.1\r\n"), std::string::npos);
  // 15 bytes is exactly "\r\n#ANTR\r\n1,70\r\n", so ANTR must be the last chunk, with nothing
  // after its line.
  EXPECT_EQ(written.substr(written.size() - 15), "\r\n#ANTR\r\n1,70\r\n");
}

// One file case: the file after the header, what the read returns, and a
// check of the record, which starts filled with the marker value 55 in the
// fields a case looks at.
namespace {
// When raw is false the whole text goes through crlf; when it is true only the header is
// converted, so lone LFs and a missing final CR can be tried.
struct FileCase {
  const char* name;
  std::string body;  // lines after the header; "\n" becomes CR LF unless raw
  bool result;
  std::function<void(const CarSpec&)> check;
  bool raw = false;
};
}  // namespace

// The marker 55 tells a field left alone (Masse with no GRIP chunk) from one the reader resets to
// its default (LitsWert7 goes to 0).
static CarSpec marked_spec() {
  CarSpec s{};
  s.Masse = 55.0f;
  for (float& g : s.Gang1) g = 55.0f;
  s.LitsWert7 = s.LitsWert8 = s.LitsWert9 = 55.0f;
  s.BremsWert1 = s.BremsWert2 = 55.0f;
  return s;
}

TEST(CarSpecFile, FileCases) {
  const char* header = "!kzl,\"x\"\n";
  FileCase cases[] = {
      {"header only", "", true,
       [](const CarSpec& s) {
         EXPECT_FLOAT_EQ(s.Masse, 55.0f);  // no chunk: earlier value kept
         EXPECT_FLOAT_EQ(s.Stabi, 0.3f);
         // Defaults such as NMStep 250, GewichtV 45 and NMFaktFun 100 are set even when the file
         // has no chunks.
         EXPECT_FLOAT_EQ(s.NMStep, 250.0f);
         EXPECT_FLOAT_EQ(s.Grip2, 1.5f);
         EXPECT_EQ(s.BremsLichtMat[0], -1);
         EXPECT_FLOAT_EQ(s.LitsWert7, 0.0f);
         EXPECT_EQ(s.GewichtV, 45);
         EXPECT_EQ(s.SperrDiff, 80);
         EXPECT_EQ(s.SchRedV, 120);
         EXPECT_EQ(s.SchRedH, 70);
         EXPECT_EQ(s.NMFaktFun, 100);
         EXPECT_EQ(s.NMFktReal, 10);
         EXPECT_FLOAT_EQ(s.RuekStell, 4.0f);
       }},
      {"tag with a trailing blank", "#BREM \n1,2\n", false, nullptr},
      {"tag in lower case", "#brem\n1,2\n", false, nullptr},
      {"unknown tag", "#FOO\n1,2\n", false, nullptr},
      {"data line that is no tag line", "1,2\n", false, nullptr},
      {"comment and empty line between tag and data", "#BREM\n; note\n\n1,2\n", true,
       [](const CarSpec& s) {
         EXPECT_FLOAT_EQ(s.BremsWert1, 1.0f);
         EXPECT_FLOAT_EQ(s.BremsWert2, 2.0f);
       }},
      {"the line after a tag is data whatever it holds", "#BREM\n#SOUN\n", false, nullptr},
      {"last data line without CR", "#BREM\r\n1,2", false, nullptr, true},
      {"last line without CR after a good chunk", "#BREM\r\n1,2\r\n#SOUN", true,
       [](const CarSpec& s) { EXPECT_FLOAT_EQ(s.BremsWert2, 2.0f); }, true},
      {"GETR with 4 gears", "#GETR\n7000,4,-3,0,1,2,3,4,99,98\n7100,4,-3,0,1,2,3,4\n", true,
       [](const CarSpec& s) {
         EXPECT_EQ(s.GangZahl, 4);
         EXPECT_FLOAT_EQ(s.DrehzahlMax, 7100.0f);
         EXPECT_FLOAT_EQ(s.Gang1[5], 4.0f);
         // With 4 gears the line holds reverse, neutral and four ratios (entries 0–5), so the 99
         // and 98 at its end are not stored.
         EXPECT_FLOAT_EQ(s.Gang1[6], 55.0f);  // rest of the line ignored
         EXPECT_FLOAT_EQ(s.Gang1[7], 55.0f);
       }},
      {"GETR with 6 gears", "#GETR\n7000,6,-3,0,1,2,3,4,5,6\n7000,6,-3,0,1,2,3,4,5,6\n", true,
       [](const CarSpec& s) { EXPECT_FLOAT_EQ(s.Gang1[7], 6.0f); }},
      {"GETR with 7 gears", "#GETR\n7000,7,-3,0,1,2,3,4,5,6,7\n7000,7,-3,0,1,2,3,4,5,6,7\n", false, nullptr},
      {"GETR with too few ratios", "#GETR\n7000,6,-3,0,1,2,3,4,5\n7000,6,-3,0,1,2,3,4,5,6\n", false, nullptr},
      {"GETR without its second line", "#GETR\n7000,4,-3,0,1,2,3,4\n", false, nullptr},
      {"LITS with 6 values", "#LITS\n1,2,3,4,5,6\n", true,
       [](const CarSpec& s) {
         EXPECT_FLOAT_EQ(s.LitsWert6, 6.0f);
         EXPECT_FLOAT_EQ(s.LitsWert7, 0.0f);  // its default
         EXPECT_FLOAT_EQ(s.LitsWert8, 55.0f);
         EXPECT_FLOAT_EQ(s.LitsWert9, 55.0f);
       }},
      {"LITS with 7 values", "#LITS\n1,2,3,4,5,6,7\n", false, nullptr},
      {"LITS with 8 values", "#LITS\n1,2,3,4,5,6,7,8\n", false, nullptr},
      {"LITS with 9 values", "#LITS\n1,2,3,4,5,6,7,8,9\n", true,
       [](const CarSpec& s) { EXPECT_FLOAT_EQ(s.LitsWert9, 9.0f); }},
      {"LITS with 5 values", "#LITS\n1,2,3,4,5\n", false, nullptr},
      {"ANTR with one value", "#ANTR\n2\n", true,
       [](const CarSpec& s) {
         EXPECT_EQ(s.Antrieb, 2);
         EXPECT_EQ(s.SperrDiff, 80);
       }},
      {"blank after a comma shifts the fields", "#GRIP\n1.0, 2.0,3,4,5,6\n", true,
       [](const CarSpec& s) {
         EXPECT_FLOAT_EQ(s.Grip, 1.0f);
         // The blank yields an empty value read as 0 for DrehImp, and 2.0 moves one field on; the
         // last token, 6, no longer fits.
         EXPECT_FLOAT_EQ(s.DrehImp, 0.0f);
         EXPECT_FLOAT_EQ(s.GripWert3, 2.0f);
         EXPECT_FLOAT_EQ(s.Masse, 5.0f);
       }},
      {"missing required value", "#GRIP\n1,2,3,4,5\n", false, nullptr},
      {"TEXT without text", "#TEXT\n\"\"\n", false, nullptr},
      {"TEXT stops after 10", "#TEXT\na,b,c,d,e,f,g,h,i,j,k,l\n", true,
       [](const CarSpec& s) {
         EXPECT_EQ(s.TextAnzahl, 10);
         EXPECT_STREQ(s.Texte[9], "j");
       }},
      {"NMKU is cleared first", "#NMKU\n1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17\n#NMKU\n5\n", true,
       [](const CarSpec& s) {
         EXPECT_FLOAT_EQ(s.NmKurve[0], 5.0f);
         EXPECT_FLOAT_EQ(s.NmKurve[15], 0.0f);
       }},
      {"tag without data line", "#BREM\n", false, nullptr},
      {"integers from float tokens truncate toward zero", "#SCHW\n-45.9,1\n#KLAS\n2.99\n#REFU\n70000,65.5\n", true,
       [](const CarSpec& s) {
         EXPECT_EQ(s.GewichtV, -45);
         EXPECT_EQ(s.Klasse, 2);
         // 70000 does not fit 16 bits, so 70000 - 65536 = 4464 is stored, while 65.5 truncates to
         // 65.
         EXPECT_EQ(s.NMFktReal, int16_t(70000 - 65536));  // low 16 bits
         EXPECT_EQ(s.NMFaktFun, 65);
       }},
      {"MLIT, SRED and ANTR read decimal integers", "#MLIT\n1a,-2,65537\n", true,
       [](const CarSpec& s) {
         // The digits are folded without a check: 1 × 10 + ('a' - '0' = 49) = 59, and 65537 keeps
         // its low 16 bits, 1.
         EXPECT_EQ(s.BremsLichtMat[0], 59);  // characters are not checked to be digits
         EXPECT_EQ(s.BremsLichtMat[1], -2);
         EXPECT_EQ(s.BremsLichtMat[2], 1);
       }},
      {"long texts are cut to their fields", "#REIF\n1,2,3,4,5,wheelnamethatislong,6,7,8,9\n#TEXT\ntwelve_chars\n", true,
       [](const CarSpec& s) {
         // RadModell and each text keep 11 characters, and FederCof still reads 9, so the cut does
         // not shift the later values.
         EXPECT_STREQ(s.RadModell, "wheelnameth");
         EXPECT_STREQ(s.Texte[0], "twelve_char");
         EXPECT_FLOAT_EQ(s.FederCof, 9.0f);
       }},
  };
  // Each case gets its own fresh work folder, so no file carries over from the case before.
  for (FileCase& c : cases) {
    WorkDir w;
    w.car("kzl", c.raw ? crlf(header) + c.body : crlf(header + c.body));
    CarSpec s = marked_spec();
    EXPECT_EQ(read_car_spec("kzl", &s), c.result) << c.name;
    if (c.check) {
      SCOPED_TRACE(c.name);
      c.check(s);
    }
  }
}

// The Name always comes from the folder argument ("!other" still gives "kzl"), and the title is
// upper-cased.
TEST(CarSpecFile, HeaderCases) {
  struct Case {
    const char* name;
    std::string bytes;
    bool result;
    const char* title;
  } cases[] = {
      {"quoted title with blanks and a comma", crlf("!kzl,\"my car, fast\"\n"), true, "MY CAR, FAST"},
      {"title in upper case", crlf("!other,Kzl_1\n"), true, "KZL_1"},
      {"no title", crlf("!kzl\n"), false, nullptr},
      {"no header mark", crlf("kzl,\"x\"\n"), false, nullptr},
      {"LF-only line ends", "!kzl,\"x\"\n#BREM\n1,2\n", false, nullptr},
      {"header without CR", "!kzl,\"x\"", false, nullptr},
      {"empty file", "", false, nullptr},
      {"long title cut to 127", crlf("!kzl," + std::string(200, 't') + "\n"), true, nullptr},
  };
  for (const Case& c : cases) {
    WorkDir w;
    w.car("kzl", c.bytes);
    CarSpec s{};
    EXPECT_EQ(read_car_spec("kzl", &s), c.result) << c.name;
    if (!c.result) continue;
    EXPECT_STREQ(s.Name, "kzl") << c.name;
    // A null title marks the 200-character case, whose title is cut to 127 characters and
    // upper-cased.
    EXPECT_EQ(std::string(s.Title), c.title ? c.title : std::string(127, 'T')) << c.name;
  }
}

TEST(CarSpecFile, MissingFileFailsAndFolderIsFoundWithoutRegardToCase) {
  WorkDir w;
  CarSpec s{};
  EXPECT_FALSE(read_car_spec("kzl", &s));
  // Folder and file are written in mixed case, but the lookup for "kzl" still finds them.
  w.dir.write("autos/KZL/Kzl.TXT", crlf("!kzl,\"x\"\n"));
  EXPECT_TRUE(read_car_spec("kzl", &s));
}

TEST(CarSpecFile, LongNameIsCutToTheField) {
  WorkDir w;
  // The folder uses the full name and the read succeeds; only the stored Name is cut, to 11
  // characters.
  w.car("averylongcarname", crlf("!x,\"x\"\n"));
  CarSpec s{};
  ASSERT_TRUE(read_car_spec("averylongcarname", &s));
  EXPECT_STREQ(s.Name, "averylongca");
}

TEST(CarSpecFile, NMStepIsKeptButWrittenAsWholeNumber) {
  WorkDir w;
  w.car("kzl", crlf("!kzl,\"x\"\n#FAKT\n250.7,1,1\n"));
  CarSpec s{};
  ASSERT_TRUE(read_car_spec("kzl", &s));
  EXPECT_FLOAT_EQ(s.NMStep, 250.7f);
  save(&s);
  std::string written = read_file_bytes(w.dir.file("Autos/kzl/kzl.txt"));
  // The in-memory 250.7 is written truncated to 250, the difference the round-trip test restores.
  EXPECT_NE(written.find("\r\n#FAKT\r\n250,1,1\r\n"), std::string::npos);
}

// A blank after the header's comma reads as an empty title; saving must keep
// the file readable and the title empty.
TEST(CarSpecFile, EmptyTitleIsSavedReadable) {
  WorkDir w;
  w.car("kzl", crlf("!kzl, \"MY CAR\"\n#BREM\n1,2\n"));
  CarSpec s{};
  ASSERT_TRUE(read_car_spec("kzl", &s));
  ASSERT_STREQ(s.Title, "");
  save(&s);
  std::string written = read_file_bytes(w.dir.file("Autos/kzl/kzl.txt"));
  // The empty title goes out as a quoted empty string followed by a comma, and the re-read then
  // yields an empty title again along with the BREM values.
  EXPECT_EQ(written.rfind("!kzl,\"\",\r\n", 0), 0u) << written;
  CarSpec back{};
  ASSERT_TRUE(read_car_spec("kzl", &back));
  EXPECT_STREQ(back.Title, "");
  EXPECT_FLOAT_EQ(back.BremsWert2, 2.0f);
}

// A file without a TEXT chunk reads with no texts; saving it must not write an
// empty TEXT chunk, which would make the next read fail.
TEST(CarSpecFile, FileWithoutTextsIsSavedReadable) {
  WorkDir w;
  w.car("kzl", crlf("!kzl,\"x\"\n#BREM\n1,2\n"));
  CarSpec s{};
  ASSERT_TRUE(read_car_spec("kzl", &s));
  ASSERT_EQ(s.TextAnzahl, 0);
  s.Masse = 999.0f;
  save(&s);
  std::string written = read_file_bytes(w.dir.file("Autos/kzl/kzl.txt"));
  // With TextAnzahl 0 the chunk is left out entirely.
  EXPECT_EQ(written.find("#TEXT"), std::string::npos);
  CarSpec back{};
  ASSERT_TRUE(read_car_spec("kzl", &back));
  EXPECT_EQ(back.TextAnzahl, 0);
  EXPECT_FLOAT_EQ(back.Masse, 999.0f);
  EXPECT_FLOAT_EQ(back.BremsWert2, 2.0f);
}

// Texts read from quotes may hold blanks and commas; saving must keep each one
// a single value, or every value behind it would shift on the next read.
TEST(CarSpecFile, TextsWithBlanksCommasOrALeadingSemicolonSurviveASave) {
  WorkDir w;
  w.car("kzl", crlf("!kzl,\"x\"\n#REIF\n1,2,3,4,5,\"big wheel\",6,7,8,9\n"
                    "#TEXT\n\";first\",\"a b\",\"c,d\",plain\n#BREM\n1,2\n"));
  CarSpec s{};
  ASSERT_TRUE(read_car_spec("kzl", &s));
  ASSERT_STREQ(s.RadModell, "big wheel");
  ASSERT_EQ(s.TextAnzahl, 4);
  save(&s);
  std::string first = read_file_bytes(w.dir.file("Autos/kzl/kzl.txt"));
  // Only the texts that need it are quoted: the leading semicolon, the blank and the comma;
  // "plain" stays bare.
  EXPECT_NE(first.find("\r\n\";first\",\"a b\",\"c,d\",plain\r\n"), std::string::npos) << first;
  CarSpec back{};
  ASSERT_TRUE(read_car_spec("kzl", &back));
  EXPECT_STREQ(back.RadModell, "big wheel");
  EXPECT_FLOAT_EQ(back.FederMin, 6.0f);
  EXPECT_FLOAT_EQ(back.FederCof, 9.0f);
  ASSERT_EQ(back.TextAnzahl, 4);
  EXPECT_STREQ(back.Texte[0], ";first");
  EXPECT_STREQ(back.Texte[1], "a b");
  EXPECT_STREQ(back.Texte[2], "c,d");
  EXPECT_STREQ(back.Texte[3], "plain");
  save(&back);
  // A second save of the re-read record gives the same bytes, so the quoting is stable.
  EXPECT_EQ(read_file_bytes(w.dir.file("Autos/kzl/kzl.txt")), first);
}

TEST(CarSpecFile, SavingOverReadOnlyFileClearsTheAttribute) {
  WorkDir w;
  w.car("kzl", crlf(FullCarText));
  CarSpec s{};
  ASSERT_TRUE(read_car_spec("kzl", &s));
  // The platform helpers take the backslash form of the path, while the test helpers use forward
  // slashes.
  ASSERT_TRUE(plat_set_read_only("Autos\\kzl\\kzl.txt", true));
  ASSERT_TRUE(plat_is_read_only("Autos\\kzl\\kzl.txt"));
  s.Masse = 999.0f;
  save(&s);
  EXPECT_FALSE(plat_is_read_only("Autos\\kzl\\kzl.txt"));
  CarSpec back{};
  ASSERT_TRUE(read_car_spec("kzl", &back));
  EXPECT_FLOAT_EQ(back.Masse, 999.0f);
}

TEST(CarSpecFile, SavingWhereNoFileCanBeMadeWritesNothing) {
  WorkDir w;
  CarSpec s{};
  strcpy(s.Name, "kzl");
  // No folder at all: the file cannot be created and nothing is made.
  save(&s);
  EXPECT_FALSE(plat_folder_exists("Autos"));
  // A parent that is a regular file: no user, root included, can open the path.
  w.dir.write("Autos", "not a folder");
  // The path now runs through a regular file, so the file cannot be opened and its contents must
  // remain unchanged.
  save(&s);
  EXPECT_EQ(read_file_bytes(w.dir.file("Autos")), "not a folder");
}
