// Reading and writing the car parameter file. The file is a header line
// "!<name>,\"<title>\"" and tagged chunks, each a "#TAG" line followed by its
// data line(s); lines end in CR LF.
#include "cars/car_params.h"
#include "cars/car_spec.h"

#include <cstdio>
#include <cstring>

#include "common/text_reader.h"
#include "platform/plat_files.h"
#include "vehicle/car_state.h"

// Copies text into a fixed field, cut to size - 1 characters.
static void copy_text(char* out, size_t size, const char* text) {
  size_t n = strlen(text);
  if (n > size - 1) n = size - 1;
  memcpy(out, text, n);
  out[n] = 0;
}

int32_t truncate_param(float v) {
  if (v >= -2147483648.0f && v < 2147483648.0f) return int32_t(v);
  return INT32_MIN;
}

static bool read_float(float* out) {
  if (!Reader.next_token()) return false;
  *out = Reader.token_float();
  return true;
}

// A float token truncated toward zero.
static bool read_float_i32(int32_t* out) {
  if (!Reader.next_token()) return false;
  *out = truncate_param(Reader.token_float());
  return true;
}

// A float token truncated toward zero, low 16 bits kept.
static bool read_float_i16(int16_t* out) {
  if (!Reader.next_token()) return false;
  *out = int16_t(uint16_t(uint32_t(truncate_param(Reader.token_float()))));
  return true;
}

// A decimal integer token, low 16 bits kept.
static bool read_int_i16(int16_t* out) {
  if (!Reader.next_token()) return false;
  *out = int16_t(uint16_t(uint32_t(Reader.token_int())));
  return true;
}

static bool read_text(char* out, size_t size) {
  if (!Reader.next_token()) return false;
  copy_text(out, size, Reader.token);
  return true;
}

static bool read_floats(float* const* fields, int n) {
  for (int i = 0; i < n; i++)
    if (!read_float(fields[i])) return false;
  return true;
}

// One GETR line: engine speed limit, gear count, then gear count + 2 ratios
// (reverse, neutral, forward gears); the rest of the line is ignored.
static bool read_gear_line(CarSpec* s, float ratios[8]) {
  if (!read_float(&s->DrehzahlMax) || !read_float_i32(&s->GangZahl)) return false;
  if (s->GangZahl > 6) return false;
  for (int32_t i = 0; i < s->GangZahl + 2; i++)
    if (!read_float(&ratios[i])) return false;
  return true;
}

// Reads the data line(s) of one tag; the first data line is current.
static bool read_chunk(const char* tag, CarSpec* s) {
  if (strcmp(tag, "REIF") == 0) {
    float* const a[] = {&s->ReifXposV, &s->ReifXposH, &s->ReifZposV, &s->ReifZposH, &s->ReifRadius};
    float* const b[] = {&s->FederMin, &s->FederMax, &s->Daempfer, &s->FederCof};
    return read_floats(a, 5) && read_text(s->RadModell, sizeof s->RadModell) && read_floats(b, 4);
  }
  if (strcmp(tag, "TEXT") == 0) {
    int32_t n = 0;
    while (n < 10 && read_text(s->Texte[n], sizeof s->Texte[n])) n++;
    s->TextAnzahl = n;
    return n > 0;
  }
  if (strcmp(tag, "NMKU") == 0) {
    for (float& v : s->NmKurve) v = 0.0f;
    for (int i = 0; i < 16 && read_float(&s->NmKurve[i]); i++) {
    }
    return true;
  }
  if (strcmp(tag, "GETR") == 0) {
    return read_gear_line(s, s->Gang1) && Reader.next_line() && read_gear_line(s, s->Gang2);
  }
  if (strcmp(tag, "GRIP") == 0) {
    float* const a[] = {&s->Grip, &s->DrehImp, &s->GripWert3, &s->GripWert4, &s->LuftWider, &s->Masse};
    return read_floats(a, 6);
  }
  if (strcmp(tag, "LITS") == 0) {
    float* const a[] = {&s->LitsWert1, &s->LitsWert2, &s->LitsWert3, &s->LitsWert4, &s->LitsWert5, &s->LitsWert6};
    if (!read_floats(a, 6)) return false;
    if (!read_float(&s->LitsWert7)) return true;  // values 7 to 9 are optional together
    float* const b[] = {&s->LitsWert8, &s->LitsWert9};
    return read_floats(b, 2);
  }
  if (strcmp(tag, "BREM") == 0) {
    float* const a[] = {&s->BremsWert1, &s->BremsWert2};
    return read_floats(a, 2);
  }
  if (strcmp(tag, "SOUN") == 0) return read_float(&s->Sound0);
  if (strcmp(tag, "VCAM") == 0) {
    float* const a[] = {&s->VcamWert1, &s->VcamWert2, &s->VcamWert3, &s->VcamWert4, &s->VcamWert5, &s->VcamWert6};
    return read_floats(a, 6);
  }
  if (strcmp(tag, "KLAS") == 0) return read_float_i32(&s->Klasse);
  if (strcmp(tag, "REFU") == 0) return read_float_i16(&s->NMFktReal) && read_float_i16(&s->NMFaktFun);
  if (strcmp(tag, "SCHW") == 0) return read_float_i16(&s->GewichtV) && read_float(&s->SchwpHoch);
  if (strcmp(tag, "GRP2") == 0) {
    return read_float(&s->SchlupfV) && read_float(&s->SchlupfH) && read_float(&s->RuekStell) &&
           read_float_i16(&s->BremsV) && read_float_i16(&s->BremsH) && read_float(&s->Stabi);
  }
  if (strcmp(tag, "FAKT") == 0) {
    float* const a[] = {&s->NMStep, &s->HintAchs, &s->GripHX};
    return read_floats(a, 3);
  }
  if (strcmp(tag, "OFFN") == 0) {
    return read_float(&s->Grip2) && read_float(&s->GripHX2) && read_float_i16(&s->BremsV2) &&
           read_float_i16(&s->BremsH2) && read_float(&s->SchwpHoc2);
  }
  if (strcmp(tag, "MLIT") == 0) {
    return read_int_i16(&s->BremsLichtMat[0]) && read_int_i16(&s->BremsLichtMat[1]) &&
           read_int_i16(&s->BremsLichtMat[2]);
  }
  if (strcmp(tag, "SRED") == 0) return read_int_i16(&s->SchRedV) && read_int_i16(&s->SchRedH);
  if (strcmp(tag, "ANTR") == 0) {
    if (!read_int_i16(&s->Antrieb)) return false;
    read_int_i16(&s->SperrDiff);  // optional
    return true;
  }
  return false;
}

static const char* const Tags[18] = {"REIF", "TEXT", "NMKU", "GETR", "GRIP", "LITS", "BREM", "SOUN", "VCAM",
                                     "KLAS", "REFU", "SCHW", "GRP2", "FAKT", "OFFN", "MLIT", "SRED", "ANTR"};

// The tag named by a tag line ("#" and the tag, nothing else), or null.
static const char* tag_of_line(const char* line) {
  if (line[0] != '#') return nullptr;
  for (const char* tag : Tags)
    if (strcmp(line + 1, tag) == 0) return tag;
  return nullptr;
}

static void set_defaults(CarSpec* s) {
  s->Stabi = 0.3f;
  s->NMStep = 250.0f;
  s->HintAchs = 1.0f;
  s->GripHX = 1.0f;
  s->Grip2 = 1.5f;
  s->GripHX2 = 1.0f;
  s->BremsLichtMat[0] = s->BremsLichtMat[1] = s->BremsLichtMat[2] = -1;
  s->LitsWert7 = 0.0f;
  s->BremsV = 300;
  s->BremsH = 150;
  s->BremsV2 = 300;
  s->BremsH2 = 150;
  s->GewichtV = 45;
  s->Antrieb = 0;
  s->SperrDiff = 80;
  s->SchwpHoch = 1.0f;
  s->SchwpHoc2 = 1.0f;
  s->RuekStell = 4.0f;
  s->SchlupfV = 0.8f;
  s->SchlupfH = 0.8f;
  s->SchRedV = 120;
  s->SchRedH = 70;
  s->NMFaktFun = 100;
  s->NMFktReal = 10;
}

bool read_car_spec(const char* name, CarSpec* spec) {
  char path[512];
  snprintf(path, sizeof path, "Autos\\%s\\%s.txt", name, name);
  if (!Reader.load(path)) return false;

  if (!Reader.next_line() || Reader.line[0] != '!') return false;
  Reader.tokens_from(1);  // past the '!'
  if (!Reader.next_token()) return false;  // the name as written is not used
  copy_text(spec->Name, sizeof spec->Name, name);
  if (!read_text(spec->Title, sizeof spec->Title)) return false;
  for (char* c = spec->Title; *c; c++)
    if (*c >= 'a' && *c <= 'z') *c = char(*c - 'a' + 'A');

  set_defaults(spec);
  while (Reader.next_line()) {
    const char* tag = tag_of_line(Reader.line);
    if (!tag || !Reader.next_line() || !read_chunk(tag, spec)) return false;
  }
  return true;
}

static void put(FILE* f, const char* text) { fputs(text, f); }

namespace {
// One value of a data line: a float, an integer or a text.
struct Value {
  enum Kind { Float, Int, Text } kind;
  float f;
  int32_t i;
  const char* s;
};
}  // namespace
static Value fv(float v) { return Value{Value::Float, v, 0, nullptr}; }
static Value iv(int32_t v) { return Value{Value::Int, 0.0f, v, nullptr}; }
static Value tv(const char* v) { return Value{Value::Text, 0.0f, 0, v}; }

// A text with a blank or a comma would split into several values on the next
// read, and one starting with ';' would turn its line into a comment. Such a
// text is written in quotes, which the reader strips; other texts are written
// bare, as the files have always had them.
static bool needs_quotes(const char* text) { return text[0] == ';' || strpbrk(text, " ,") != nullptr; }

// A tag line, then one data line: the values joined by single commas.
static void put_chunk(FILE* f, const char* tag, const Value* values, int n) {
  if (tag) {
    put(f, "#");
    put(f, tag);
    put(f, "\r\n");
  }
  for (int i = 0; i < n; i++) {
    if (i) put(f, ",");
    const Value& v = values[i];
    if (v.kind == Value::Text && needs_quotes(v.s)) {
      put(f, "\"");
      put(f, v.s);
      put(f, "\"");
      continue;
    }
    put(f, v.kind == Value::Float ? format_param_float(v.f) : v.kind == Value::Int ? format_param_int(v.i) : v.s);
  }
  put(f, "\r\n");
}

// Each GETR line holds all 8 ratios, whatever the gear count.
static void put_gear_line(FILE* f, const char* tag, const CarSpec* s, const float ratios[8]) {
  Value v[10] = {fv(s->DrehzahlMax), iv(s->GangZahl)};
  for (int i = 0; i < 8; i++) v[2 + i] = fv(ratios[i]);
  put_chunk(f, tag, v, 10);
}

static void write_chunks(FILE* f, const CarSpec* s) {
  const Value reif[] = {fv(s->ReifXposV), fv(s->ReifXposH), fv(s->ReifZposV), fv(s->ReifZposH), fv(s->ReifRadius),
                        tv(s->RadModell), fv(s->FederMin),  fv(s->FederMax),  fv(s->Daempfer),  fv(s->FederCof)};
  put_chunk(f, "REIF", reif, 10);

  // A file without a TEXT chunk is valid, but a TEXT chunk without a text is
  // not: with no texts (a file read without the chunk) the chunk is left out,
  // so the saved file reads back.
  Value text[10];
  int32_t texts = s->TextAnzahl < 0 ? 0 : s->TextAnzahl > 10 ? 10 : s->TextAnzahl;
  for (int32_t i = 0; i < texts; i++) text[i] = tv(s->Texte[i]);
  if (texts > 0) put_chunk(f, "TEXT", text, texts);

  Value curve[16];
  for (int i = 0; i < 16; i++) curve[i] = fv(s->NmKurve[i]);
  put_chunk(f, "NMKU", curve, 16);

  put_gear_line(f, "GETR", s, s->Gang1);
  put_gear_line(f, nullptr, s, s->Gang2);

  const Value grip[] = {fv(s->Grip), fv(s->DrehImp), fv(s->GripWert3), fv(s->GripWert4), fv(s->LuftWider), fv(s->Masse)};
  put_chunk(f, "GRIP", grip, 6);
  const Value lits[] = {fv(s->LitsWert1), fv(s->LitsWert2), fv(s->LitsWert3), fv(s->LitsWert4), fv(s->LitsWert5),
                        fv(s->LitsWert6), fv(s->LitsWert7), fv(s->LitsWert8), fv(s->LitsWert9)};
  put_chunk(f, "LITS", lits, 9);
  const Value brem[] = {fv(s->BremsWert1), fv(s->BremsWert2)};
  put_chunk(f, "BREM", brem, 2);
  const Value soun[] = {fv(s->Sound0)};
  put_chunk(f, "SOUN", soun, 1);
  const Value vcam[] = {fv(s->VcamWert1), fv(s->VcamWert2), fv(s->VcamWert3),
                        fv(s->VcamWert4), fv(s->VcamWert5), fv(s->VcamWert6)};
  put_chunk(f, "VCAM", vcam, 6);
  const Value klas[] = {iv(s->Klasse)};
  put_chunk(f, "KLAS", klas, 1);
  const Value refu[] = {iv(s->NMFktReal), iv(s->NMFaktFun)};
  put_chunk(f, "REFU", refu, 2);
  const Value schw[] = {iv(s->GewichtV), fv(s->SchwpHoch)};
  put_chunk(f, "SCHW", schw, 2);
  const Value grp2[] = {fv(s->SchlupfV), fv(s->SchlupfH), fv(s->RuekStell), iv(s->BremsV), iv(s->BremsH), fv(s->Stabi)};
  put_chunk(f, "GRP2", grp2, 6);
  // The torque-curve step is always written as a whole number.
  const Value fakt[] = {iv(truncate_param(s->NMStep)), fv(s->HintAchs), fv(s->GripHX)};
  put_chunk(f, "FAKT", fakt, 3);
  const Value offn[] = {fv(s->Grip2), fv(s->GripHX2), iv(s->BremsV2), iv(s->BremsH2), fv(s->SchwpHoc2)};
  put_chunk(f, "OFFN", offn, 5);
  const Value mlit[] = {iv(s->BremsLichtMat[0]), iv(s->BremsLichtMat[1]), iv(s->BremsLichtMat[2])};
  put_chunk(f, "MLIT", mlit, 3);
  const Value sred[] = {iv(s->SchRedV), iv(s->SchRedH)};
  put_chunk(f, "SRED", sred, 2);
  const Value antr[] = {iv(s->Antrieb), iv(s->SperrDiff)};
  put_chunk(f, "ANTR", antr, 2);
}

void write_car_spec(const CarState* car) {
  const CarSpec* s = car->spec;
  char path[512];
  snprintf(path, sizeof path, "Autos\\%s\\%s.txt", s->Name, s->Name);

  // A read-only file refuses writing (for every user, as the data's home
  // platform has it): clear the attribute and try once more.
  FILE* f = plat_is_read_only(path) ? nullptr : plat_fopen(path, "wb");
  if (!f) {
    if (plat_file_size(path) < 0) return;  // attributes cannot be queried
    plat_set_read_only(path, false);
    f = plat_fopen(path, "wb");
    if (!f) return;
  }
  put(f, "!");
  put(f, s->Name);
  put(f, ",\"");
  put(f, s->Title);
  // An empty title ("") would end the header without a title token and the
  // next read would refuse the file; a comma behind it keeps the empty token.
  put(f, s->Title[0] ? "\"\r\n" : "\",\r\n");
  write_chunks(f, s);
  fclose(f);
}
