// The live parameter list: 33 numbered parameters of a car's parameter set
// that the experimenter steps up and down while driving, and the number
// formats of the parameter file writer. All share one text buffer.
#include <cstdio>
#include <cstring>

#include "cars/car_params.h"
#include "cars/car_spec.h"
#include "vehicle/car_state.h"

static char ParamText[128];

const char* format_param_float(float value) {
  snprintf(ParamText, sizeof ParamText, "%.4f", double(value));
  if (strchr(ParamText, '.')) {
    size_t n = strlen(ParamText);
    while (n > 0 && ParamText[n - 1] == '0') ParamText[--n] = 0;
    if (n > 0 && ParamText[n - 1] == '.') ParamText[--n] = 0;
  }
  return ParamText;
}

const char* format_param_int(int32_t value) {
  snprintf(ParamText, sizeof ParamText, "%i", value);
  return ParamText;
}

namespace {
// Unit of one step: the float fields are stepped in 32-bit float arithmetic,
// 0.01 as step x 0.01 and 0.001 as step x 0.01 x 0.1.
enum Unit { One, Hundredth, Thousandth };

struct Param {
  const char* format;
  float CarSpec::*f;    // a float field, or
  int16_t CarSpec::*i;  // a 16-bit field (stepped with 16-bit wrap-around)
  Unit unit;
};
}  // namespace

static const Param Params[33] = {
    {"#00 ReifXposV: %.4f", &CarSpec::ReifXposV, nullptr, Hundredth},
    {"#01 ReifXposH: %.4f", &CarSpec::ReifXposH, nullptr, Hundredth},
    {"#02 ReifZposV: %.4f", &CarSpec::ReifZposV, nullptr, Hundredth},
    {"#03 ReifZposH: %.4f", &CarSpec::ReifZposH, nullptr, Hundredth},
    {"#04  FederMin: %.4f", &CarSpec::FederMin, nullptr, Hundredth},
    {"#05  FederMax: %.4f", &CarSpec::FederMax, nullptr, Hundredth},
    {"#06  Daempfer: %.4f", &CarSpec::Daempfer, nullptr, One},
    {"#07  FederCof: %.4f", &CarSpec::FederCof, nullptr, One},
    {"#08      Grip: %.4f", &CarSpec::Grip, nullptr, Hundredth},
    {"#09   DrehImp: %.4f", &CarSpec::DrehImp, nullptr, One},
    {"#10     Masse: %.4f", &CarSpec::Masse, nullptr, One},
    {"#11   SchRedV: %i", nullptr, &CarSpec::SchRedV, One},
    {"#12   SchRedH: %i", nullptr, &CarSpec::SchRedH, One},
    {"#13  GewichtV: %i", nullptr, &CarSpec::GewichtV, One},
    {"#14 SchwpHoch: %.4f", &CarSpec::SchwpHoch, nullptr, Hundredth},
    {"#15 RuekStell: %.4f", &CarSpec::RuekStell, nullptr, Hundredth},
    {"#16  SchlupfV: %.4f", &CarSpec::SchlupfV, nullptr, Thousandth},
    {"#17  SchlupfH: %.4f", &CarSpec::SchlupfH, nullptr, Thousandth},
    {"#18    Sound0: %.4f", &CarSpec::Sound0, nullptr, One},
    {"#19     Stabi: %.4f", &CarSpec::Stabi, nullptr, Hundredth},
    {"#20 NMFaktFun: %i", nullptr, &CarSpec::NMFaktFun, One},
    {"#21 NMFktReal: %i", nullptr, &CarSpec::NMFktReal, One},
    {"#22    NMStep: %i", &CarSpec::NMStep, nullptr, One},  // a float shown as a whole number
    {"#23  HintAchs: %.4f", &CarSpec::HintAchs, nullptr, Hundredth},
    {"#24 LuftWider: %.4f", &CarSpec::LuftWider, nullptr, Thousandth},
    {"#25    GripHX: %.4f", &CarSpec::GripHX, nullptr, Thousandth},
    {"#26     Grip2: %.4f", &CarSpec::Grip2, nullptr, Thousandth},
    {"#27   GripHX2: %.4f", &CarSpec::GripHX2, nullptr, Thousandth},
    {"#28   BremsV2: %i", nullptr, &CarSpec::BremsV2, One},
    {"#29   BremsH2: %i", nullptr, &CarSpec::BremsH2, One},
    {"#30 SchwpHoc2: %.4f", &CarSpec::SchwpHoc2, nullptr, Hundredth},
    {"#31   Antrieb: %i", nullptr, &CarSpec::Antrieb, One},
    {"#32 SperrDiff: %i", nullptr, &CarSpec::SperrDiff, One},
};

static int16_t clamp16(int16_t v, int16_t lo, int16_t hi) { return v < lo ? lo : v > hi ? hi : v; }

const char* edit_car_param(CarState* car, int32_t index, int32_t step) {
  if (index < 0 || index >= 33) {
    snprintf(ParamText, sizeof ParamText, "#%02d ????", index);
    return ParamText;
  }
  const Param& p = Params[index];
  CarSpec* s = car->spec;
  if (p.f) {
    float& v = s->*p.f;
    float amount = float(step);
    if (p.unit == Hundredth) amount = amount * 0.01f;
    if (p.unit == Thousandth) amount = amount * 0.01f * 0.1f;
    v = v + amount;
    if (index == 22) snprintf(ParamText, sizeof ParamText, p.format, truncate_param(v));
    else snprintf(ParamText, sizeof ParamText, p.format, double(v));
    return ParamText;
  }
  int16_t& v = s->*p.i;
  v = int16_t(uint16_t(uint32_t(int32_t(v)) + uint32_t(step)));
  if (index == 31) v = clamp16(v, 0, 2);     // front, all-wheel or rear drive
  if (index == 32) v = clamp16(v, 0, 100);   // percent of locking
  snprintf(ParamText, sizeof ParamText, p.format, int(v));
  return ParamText;
}
