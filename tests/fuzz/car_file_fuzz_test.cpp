// Robustness of the car parameter file reader and the text tokenizer: seeded
// random mutations of a valid car file must read (or fail) without a crash
// or a sanitizer report, and whatever was read can be written back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "cars/car_params.h"
#include "cars/car_spec.h"
#include "common/text_reader.h"
#include "support/mutate.h"
#include "support/temp_dir.h"
#include "vehicle/car_state.h"

static const char* const ValidCar =
    "!kzl,\"my car\"\r\n#REIF\r\n7.5,7.4,13.5,-12.5,3.1,rad,2.5,4.5,1500,30000\r\n#TEXT\r\nab,cd\r\n"
    "#NMKU\r\n100,150,200,220,230,220,200,150\r\n#GETR\r\n7000,5,-3.5,0,3.5,2.1,1.4,1,0.8,0\r\n"
    "6500,5,-3.6,0,3.6,2.2,1.5,1.1,0.85,0\r\n#GRIP\r\n1.2,1100,0.5,0.6,0.35,1200\r\n#LITS\r\n1,2,3,4,5,6,7,8,9\r\n"
    "#BREM\r\n0.5,0.6\r\n#SOUN\r\n3000\r\n#VCAM\r\n40,12,1,2,11,3\r\n#KLAS\r\n1\r\n#REFU\r\n10,90\r\n"
    "#SCHW\r\n55,1.1\r\n#GRP2\r\n0.7,0.75,4,310,160,0.35\r\n#FAKT\r\n250.7,4.1,1\r\n#OFFN\r\n1.6,1.2,320,140,1.25\r\n"
    "#MLIT\r\n3,4,-1\r\n#SRED\r\n110,60\r\n#ANTR\r\n1,70\r\n";

TEST(CarFileFuzz, MutatedCarFilesNeverCrash) {
  TempDir dir;
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir(dir.path.c_str()), 0);

  Mutator m(fuzz_seed(20240611));
  std::string text = ValidCar;
  auto car = std::make_unique<CarState>();
  int good = 0;
  for (int round = 0, rounds = fuzz_rounds(2000); round < rounds; round++) {
    // Mostly mutate the valid file; sometimes keep mutating the last result,
    // so damage accumulates (long lines, lost CRs, stray quotes).
    text = m.mutate(m.below(4) == 0 ? text : std::string(ValidCar));
    if (m.below(8) == 0) text += std::string(m.below(400), char('0' + m.below(60)));
    dir.write("Autos/kzl/kzl.txt", text);
    CarSpec spec{};
    if (read_car_spec("kzl", &spec)) {
      good++;
      EXPECT_LE(spec.GangZahl, 6);
      EXPECT_GE(spec.TextAnzahl, 0);
      EXPECT_LE(spec.TextAnzahl, 10);
      car->spec = &spec;
      if (round % 16 == 0) write_car_spec(car.get());
      for (int i = -1; i <= 33; i++) edit_car_param(car.get(), i, int32_t(m.next()));
    }
    // Every line of the mutated text through every converter.
    if (Reader.load("Autos\\kzl\\kzl.txt")) {
      while (Reader.next_line())
        while (Reader.next_token()) {
          Reader.token_int();
          Reader.token_hex();
          Reader.token_float();
        }
    }
  }
  EXPECT_GT(good, 0);
  ASSERT_EQ(chdir(previous), 0);
}
