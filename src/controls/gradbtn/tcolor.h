#pragma once

#include <QColor>
#include <QPalette>
#include <QtGlobal>

namespace tavenor {

// A colour value as the old toolkit stored it: $00BBGGRR for a literal colour,
// or $80000000 plus an index for a colour of the current system scheme.
using TColor = quint32;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;

inline constexpr TColor clWindowText = 0x80000008;
inline constexpr TColor clBtnFace = 0x8000000F;
inline constexpr TColor clBtnShadow = 0x80000010;
inline constexpr TColor clBtnText = 0x80000012;
inline constexpr TColor clBtnHighlight = 0x80000014;

constexpr bool isSystemColor(TColor c) noexcept { return (c & 0x80000000u) != 0; }

// The raw channel bytes, with no system-colour resolution.
constexpr int redByte(TColor c) noexcept { return int(c & 0xFF); }
constexpr int greenByte(TColor c) noexcept { return int((c >> 8) & 0xFF); }
constexpr int blueByte(TColor c) noexcept { return int((c >> 16) & 0xFF); }

// A literal colour value from red, green and blue (0..255 each).
constexpr TColor rgbColor(int r, int g, int b) noexcept
{
    return TColor(r & 0xFF) | (TColor(g & 0xFF) << 8) | (TColor(b & 0xFF) << 16);
}

// The colour to draw with: a literal colour as its three bytes, a system colour
// looked up in `palette` (button highlight -> Light, button shadow -> Dark,
// dark 3-D shadow -> Shadow, button face -> Button, window text -> Text, ...).
QColor resolveColor(TColor c, const QPalette &palette);

} // namespace tavenor
