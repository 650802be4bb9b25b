// One car's parameter set as kept in its text file "Autos\<car>\<car>.txt":
// the record, the reader, the writer and the live parameter list.
// Lengths are world units (0.1 m), masses kg, engine speeds revolutions per minute.
#pragma once
#include <cstdint>

struct CarState;

struct CarSpec {
  char Name[12];         // folder name of the car, also base name of its file and body mesh
  char Title[128];       // display name, upper case
  float ReifXposV;       // lateral position of the front wheels
  float ReifXposH;       // lateral position of the rear wheels
  float ReifZposV;       // longitudinal position of the front axle
  float ReifZposH;       // longitudinal position of the rear axle
  float ReifRadius;      // wheel radius
  float FederMin;        // suspension length at full droop
  float FederMax;        // suspension length at the bump stop
  float Daempfer;        // damper coefficient
  float FederCof;        // spring coefficient
  float Stabi;           // anti-roll coefficient
  char RadModell[12];    // base name of the four wheel meshes
  float NmKurve[16];     // torque curve, N·m, one entry per NMStep rpm from 0
  float Gang1[8];        // first gearbox line: reverse, neutral, gears 1 ... 6 (kept only)
  float Gang2[8];        // second gearbox line; times HintAchs these are the ratios driven
  float DrehzahlMax;     // engine speed limit, rpm
  float NMStep;          // rpm between two NmKurve entries
  float HintAchs;        // final-drive ratio
  int32_t GangZahl;      // forward gears, at most 6
  float Grip;            // grip of the first set (kept and edited only)
  float DrehImp;         // yaw moment of inertia, kg·m²
  float GripWert4;       // kept only
  float GripWert3;       // kept only
  float LuftWider;       // air resistance
  float Masse;           // mass, kg
  float GripHX;          // rear grip factor of the first set (kept and edited only)
  float Grip2;           // tyre friction coefficient
  float GripHX2;         // rear grip factor reached at 200 km/h
  int32_t TextAnzahl;    // entries used in Texte, 1 ... 10 after a good read
  char Texte[10][12];    // short texts (kept only)
  float LitsWert1, LitsWert2, LitsWert3, LitsWert4, LitsWert5, LitsWert6;
  int16_t BremsLichtMat[3];  // body-mesh materials (from 1) lit as brake lights; <= 0: none
  float LitsWert7;
  float LitsWert8, LitsWert9;
  float BremsWert1, BremsWert2;  // kept only
  int16_t BremsV;        // brake values of the first set (kept only)
  int16_t BremsH;
  int16_t BremsV2;       // brake values of the second set (kept and edited)
  int16_t BremsH2;
  int16_t GewichtV;      // weight on the front axle, percent
  int16_t Antrieb;       // drive: 1 front, 2 all wheels, otherwise rear
  int16_t SperrDiff;     // differential locking, percent 0 ... 100
  float SchwpHoch;       // centre-of-gravity height of the first set (kept and edited)
  float SchwpHoc2;       // centre-of-gravity height
  float RuekStell;       // return coefficient (kept and edited)
  float SchlupfV;        // front slip parameter of the tyre model
  float SchlupfH;        // rear slip parameter of the tyre model
  int16_t SchRedV;       // front tyre reduction value, m/s
  int16_t SchRedH;       // rear tyre reduction value, m/s
  float Sound0;          // rpm at which a single engine sound plays at its recorded pitch
  float VcamWert1;       // chase distance
  float VcamWert2;       // chase height
  float VcamWert5;       // eye height
  float VcamWert6;       // eye forward offset
  float VcamWert3;
  float VcamWert4;
  int32_t Klasse;        // car class: idles at 570 rpm when 0, else at 900 rpm
  int16_t NMFaktFun;     // torque factor in percent applied to NmKurve
  int16_t NMFktReal;     // second torque factor in percent (kept and edited)
};

// Reads "Autos\<name>\<name>.txt" into spec; false when the file is missing or
// malformed (fields read before the fault keep their new values).
bool read_car_spec(const char* name, CarSpec* spec);
// Writes the car's parameter set back to its file with CR LF line ends,
// clearing a read-only attribute if needed. Failures are silent.
void write_car_spec(const CarState* car);
// Float to integer as the file's integer values are converted: truncated
// toward zero; outside the 32-bit range (and NaN) INT32_MIN, the x86
// conversion's "indefinite" result.
int32_t truncate_param(float value);
