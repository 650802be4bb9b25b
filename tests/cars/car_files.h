// Car folders for the car tests: a complete parameter file, and a working
// directory switched to a temporary folder for the test's lifetime (car files
// are found by paths relative to the working directory).
#pragma once
#include <unistd.h>

#include <string>

#include "support/temp_dir.h"

// A complete car file with CR LF line ends; "\n" in the text becomes CR LF.
inline std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

inline const char* const FullCarText =
    "; test car\n"
    "!kzl,\"my car\"\n"
    "#REIF\n"
    "7.5,7.4,13.5,-12.5,3.1,rad,2.5,4.5,1500,30000\n"
    "#TEXT\n"
    "ab,cd\n"
    "#NMKU\n"
    "100,150,200,220,230,220,200,150\n"
    "#GETR\n"
    "7000,5,-3.5,0,3.5,2.1,1.4,1,0.8,0\n"
    "6500,5,-3.6,0,3.6,2.2,1.5,1.1,0.85,0\n"
    "#GRIP\n"
    "1.2,1100,0.5,0.6,0.35,1200\n"
    "#LITS\n"
    "1,2,3,4,5,6,7,8,9\n"
    "#BREM\n"
    "0.5,0.6\n"
    "#SOUN\n"
    "3000\n"
    "#VCAM\n"
    "40,12,1,2,11,3\n"
    "#KLAS\n"
    "1\n"
    "#REFU\n"
    "10,90\n"
    "#SCHW\n"
    "55,1.1\n"
    "#GRP2\n"
    "0.7,0.75,4,310,160,0.35\n"
    "#FAKT\n"
    "250.7,4.1,1\n"
    "#OFFN\n"
    "1.6,1.2,320,140,1.25\n"
    "#MLIT\n"
    "3,4,-1\n"
    "#SRED\n"
    "110,60\n"
    "#ANTR\n"
    "1,70\n";

// A fresh temporary working directory for car files.
struct WorkDir : TempWorkDir {
  // Writes Autos/<car>/<car>.txt with the given bytes.
  void car(const std::string& name, const std::string& bytes) const {
    dir.write("Autos/" + name + "/" + name + ".txt", bytes);
  }
};
