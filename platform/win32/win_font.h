// Fonts of the stand-in: CreateFontW, DeleteObject and MulDiv.
// Real: a font handle until DeleteObject; a face name must fit LF_FACESIZE
// units with its terminator, as in LOGFONTW, else the creation fails with
// ERROR_INVALID_PARAMETER; MulDiv rounds half away from zero and answers -1
// for a zero divisor or an overflow. Simplified: no glyphs; the font is only
// its record, which tests read.
#pragma once

#include "win_types.h"

#include <cstddef>
#include <string>

typedef struct HFONT__* HFONT;
typedef void* HGDIOBJ;

#define LF_FACESIZE 32
#define FW_NORMAL 400

HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, LPCWSTR faceName);
BOOL DeleteObject(HGDIOBJ object);
int MulDiv(int number, int numerator, int denominator);

namespace win32 {

struct FontRecord {
    int height = 0;
    int weight = 0;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    std::string faceName; // UTF-8
};
// The record of a live font; false for any other handle.
bool fontRecord(HFONT font, FontRecord* record);
size_t liveFontCount();

} // namespace win32
