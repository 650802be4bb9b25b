// UTF-8 names on the wide Windows calls, private to platform/win32.
#pragma once
#include <string>

std::wstring win32_wide(const std::string& utf8);
std::string win32_utf8(const wchar_t* wide);
// 100-nanosecond units since 1601-01-01 UTC between then and 1970-01-01.
const unsigned long long Win32EpochDifference = 116444736000000000ull;
