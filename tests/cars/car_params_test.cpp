// The live parameter list and the writer's number formats.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cars/car_params.h"
#include "cars/car_spec.h"
#include "vehicle/car_state.h"

// format_param_float shows at most four decimals and drops trailing zeros and a bare point. So
// 123.45678 rounds to 123.4568 and 0.00004 shows as 0, while -0.00001 keeps its sign as "-0".
TEST(CarParams, NumberFormats) {
  struct Case {
    float value;
    const char* text;
  } floats[] = {{0.3f, "0.3"}, {2.0f, "2"}, {250.0f, "250"}, {-1.5f, "-1.5"}, {0.0f, "0"},
                {1500.0f, "1500"}, {0.00004f, "0"}, {123.45678f, "123.4568"}, {-0.00001f, "-0"}};
  for (const Case& c : floats) EXPECT_STREQ(format_param_float(c.value), c.text) << c.value;
  // format_param_int prints the 16-bit lower bound -32768 in full.
  EXPECT_STREQ(format_param_int(-32768), "-32768");
  EXPECT_STREQ(format_param_int(100), "100");
}

// A car whose parameters all differ, so each line shows its own field.
static std::unique_ptr<CarState> car_with(CarSpec* s) {
  *s = CarSpec{};
  s->ReifXposV = 7.5f;
  s->ReifXposH = 7.4f;
  s->ReifZposV = 13.5f;
  s->ReifZposH = -12.5f;
  s->FederMin = 2.5f;
  s->FederMax = 4.5f;
  s->Daempfer = 1500.0f;
  s->FederCof = 30000.0f;
  s->Grip = 1.2f;
  s->DrehImp = 1100.0f;
  s->Masse = 1200.0f;
  s->SchRedV = 120;
  s->SchRedH = 70;
  s->GewichtV = 45;
  s->SchwpHoch = 1.0f;
  s->RuekStell = 4.0f;
  s->SchlupfV = 0.8f;
  s->SchlupfH = 0.75f;
  s->Sound0 = 3000.0f;
  s->Stabi = 0.3f;
  s->NMFaktFun = 100;
  s->NMFktReal = 10;
  s->NMStep = 250.7f;
  s->HintAchs = 4.1f;
  s->LuftWider = 0.35f;
  s->GripHX = 1.0f;
  s->Grip2 = 1.5f;
  s->GripHX2 = 1.2f;
  s->BremsV2 = 300;
  s->BremsH2 = 150;
  s->SchwpHoc2 = 1.25f;
  s->Antrieb = 1;
  s->SperrDiff = 80;
  // The car holds only a pointer to the caller's spec, so edits made through the car land in the
  // spec the test reads back, and that spec must outlive the car.
  auto car = std::make_unique<CarState>();
  car->spec = s;
  return car;
}

// Step 0 only formats the current value. Step 1 adds the field's own increment: 0.01 for most
// floats, 1 for the large floats and every integer, and 0.001 for SchlupfV, LuftWider and the grip
// fields.
TEST(CarParams, EveryLineBeforeAndAfterOneStep) {
  struct Case {
    const char* shown;    // step 0
    const char* stepped;  // after step +1
  } lines[33] = {
      {"#00 ReifXposV: 7.5000", "#00 ReifXposV: 7.5100"},
      {"#01 ReifXposH: 7.4000", "#01 ReifXposH: 7.4100"},
      {"#02 ReifZposV: 13.5000", "#02 ReifZposV: 13.5100"},
      {"#03 ReifZposH: -12.5000", "#03 ReifZposH: -12.4900"},
      {"#04  FederMin: 2.5000", "#04  FederMin: 2.5100"},
      {"#05  FederMax: 4.5000", "#05  FederMax: 4.5100"},
      {"#06  Daempfer: 1500.0000", "#06  Daempfer: 1501.0000"},
      {"#07  FederCof: 30000.0000", "#07  FederCof: 30001.0000"},
      {"#08      Grip: 1.2000", "#08      Grip: 1.2100"},
      {"#09   DrehImp: 1100.0000", "#09   DrehImp: 1101.0000"},
      {"#10     Masse: 1200.0000", "#10     Masse: 1201.0000"},
      {"#11   SchRedV: 120", "#11   SchRedV: 121"},
      {"#12   SchRedH: 70", "#12   SchRedH: 71"},
      {"#13  GewichtV: 45", "#13  GewichtV: 46"},
      {"#14 SchwpHoch: 1.0000", "#14 SchwpHoch: 1.0100"},
      {"#15 RuekStell: 4.0000", "#15 RuekStell: 4.0100"},
      {"#16  SchlupfV: 0.8000", "#16  SchlupfV: 0.8010"},
      {"#17  SchlupfH: 0.7500", "#17  SchlupfH: 0.7510"},
      {"#18    Sound0: 3000.0000", "#18    Sound0: 3001.0000"},
      {"#19     Stabi: 0.3000", "#19     Stabi: 0.3100"},
      {"#20 NMFaktFun: 100", "#20 NMFaktFun: 101"},
      {"#21 NMFktReal: 10", "#21 NMFktReal: 11"},
      {"#22    NMStep: 250", "#22    NMStep: 251"},
      {"#23  HintAchs: 4.1000", "#23  HintAchs: 4.1100"},
      {"#24 LuftWider: 0.3500", "#24 LuftWider: 0.3510"},
      {"#25    GripHX: 1.0000", "#25    GripHX: 1.0010"},
      {"#26     Grip2: 1.5000", "#26     Grip2: 1.5010"},
      {"#27   GripHX2: 1.2000", "#27   GripHX2: 1.2010"},
      {"#28   BremsV2: 300", "#28   BremsV2: 301"},
      {"#29   BremsH2: 150", "#29   BremsH2: 151"},
      {"#30 SchwpHoc2: 1.2500", "#30 SchwpHoc2: 1.2600"},
      {"#31   Antrieb: 1", "#31   Antrieb: 2"},
      {"#32 SperrDiff: 80", "#32 SperrDiff: 81"},
  };
  CarSpec spec;
  auto car = car_with(&spec);
  // The two calls run in this order, so each stepped line is the shown value plus one increment.
  // For example, index 3 goes from -12.5 to -12.49.
  for (int i = 0; i < 33; i++) {
    EXPECT_EQ(std::string(edit_car_param(car.get(), i, 0)), lines[i].shown);
    EXPECT_EQ(std::string(edit_car_param(car.get(), i, 1)), lines[i].stepped);
  }
  // NMStep moved from 250.7 to 251.7 even though both of its lines show only the whole part.
  EXPECT_FLOAT_EQ(spec.NMStep, 251.7f);  // kept as a float, only shown truncated
  EXPECT_STREQ(edit_car_param(car.get(), 33, 1), "#33 ????");
  EXPECT_STREQ(edit_car_param(car.get(), -1, 1), "#-1 ????");
}

// Starting both fields from zero isolates the step arithmetic. Ten steps down on index 0 must
// equal exactly -10 times 0.01f, and seven steps on index 16 must equal 7 times 0.01f times 0.1f,
// each product taken in float.
TEST(CarParams, StepsAreSinglePrecisionMultiples) {
  CarSpec spec;
  auto car = car_with(&spec);
  spec.ReifXposV = 0.0f;
  spec.SchlupfV = 0.0f;
  edit_car_param(car.get(), 0, -10);
  edit_car_param(car.get(), 16, 7);
  volatile float hundredth = 0.01f, tenth = 0.1f;  // the product taken in float
  EXPECT_EQ(spec.ReifXposV, -10.0f * hundredth);
  EXPECT_EQ(spec.SchlupfV, 7.0f * hundredth * tenth);
}

// Antrieb is clamped to 0 ... 2 and SperrDiff to 0 ... 100, while the other 16-bit fields wrap
// around. For example, 32760 plus 10 gives -32766, and BremsV2 at -32768 minus 10 gives 32758.
TEST(CarParams, ClampsAndSixteenBitWrap) {
  struct Case {
    int index;
    int16_t CarSpec::*field;
    int16_t start;
    int step;
    int16_t result;
  } cases[] = {
      {31, &CarSpec::Antrieb, 2, 1, 2},         {31, &CarSpec::Antrieb, 0, -1, 0},
      {31, &CarSpec::Antrieb, 1, 10, 2},        {31, &CarSpec::Antrieb, 1, -10, 0},
      {32, &CarSpec::SperrDiff, 95, 10, 100},   {32, &CarSpec::SperrDiff, 5, -10, 0},
      {32, &CarSpec::SperrDiff, 100, 1, 100},   {11, &CarSpec::SchRedV, 32767, 1, -32768},
      {12, &CarSpec::SchRedH, -32768, -1, 32767}, {13, &CarSpec::GewichtV, 32760, 10, -32766},
      {20, &CarSpec::NMFaktFun, 32767, 1, -32768}, {28, &CarSpec::BremsV2, -32768, -10, 32758},
  };
  // Each case builds a fresh spec and car, so one case's edit cannot carry into the next. The
  // member pointer names the field that the index is expected to change.
  for (const Case& c : cases) {
    CarSpec spec;
    auto car = car_with(&spec);
    spec.*c.field = c.start;
    edit_car_param(car.get(), c.index, c.step);
    EXPECT_EQ(spec.*c.field, c.result) << "index " << c.index << " from " << c.start << " by " << c.step;
  }
}
