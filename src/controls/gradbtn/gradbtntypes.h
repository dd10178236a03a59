#pragma once

#include <QtGlobal>

namespace tavenor {

// The button's enumerations. One byte each; the ordinals count from 0 in the
// order written. The prefixed values stay unscoped so that they read as
// gsElliptic, tsRaised, stHeavy; TPreset is scoped because its first value,
// None, collides with a macro of the X11 headers.
enum TGradientStyle : quint8 {
    gsHorizontal,
    gsVertical,
    gsElliptic,
    gsRectangle,
    gsVertCenter,
    gsHorizCenter
};

enum TTextStyle : quint8 { tsNormal, tsRaised, tsInset };

enum TShadeType : quint8 { stLight, stHeavy };

enum class TPreset : quint8 { None, GoldCoast, LimeBox, Aluminum, SunRise };

} // namespace tavenor
