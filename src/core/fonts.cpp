/*
 * Maps Windows font names to installed faces and works out how far text should be enlarged. One
 * factor comes from the application font's point size, one from the primary screen's dpi; pixel
 * sizes grow by their product, fonts by the first alone.
 */
#include "fonts.h"

#include <QFont>
#include <QGuiApplication>
#include <QScreen>
#include <QString>

#include <algorithm>
#include <cmath>

namespace tavenor {

void installFontSubstitutes()
{
    struct Pair {
        const char *windowsFace;
        const char *installedFace;
    };
    static constexpr Pair pairs[] = {
        {"MS Sans Serif", "Liberation Sans"},
        {"Arial", "Liberation Sans"},
        {"Times New Roman", "Liberation Serif"},
        {"Courier New", "Liberation Mono"},
    };
    for (const Pair &p : pairs) {
        const QString from = QString::fromLatin1(p.windowsFace);
        // insertSubstitution adds to a list, so clearing it first makes the Liberation face the
        // first choice.
        QFont::removeSubstitutions(from);
        QFont::insertSubstitution(from, QString::fromLatin1(p.installedFace));
    }
}

namespace {

// The desktop's font size beyond the ordinary: desktops ship 9 to 11 points.
double desktopFontFactor()
{
    const double points = QGuiApplication::font().pointSizeF(); // the desktop's unless the program changed it
    // 12 points give 1.2, 11 points give 1.0.
    return points >= 12.0 ? points / 10.0 : 1.0;
}

double fontDpiFactor()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? std::max(1.0, screen->logicalDotsPerInchY() / 96.0) : 1.0;
}

} // namespace

double textScale()
{
    return desktopFontFactor() * fontDpiFactor();
}

QFont readerFont(QFont font)
{
    const double factor = desktopFontFactor();
    // A font sized in pixels reports -1 here and stays as it is.
    if (factor > 1.0 && font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * factor);
    return font;
}

int forText(int pixels)
{
    const double scale = textScale();
    // At 120 dpi and an ordinary font the scale is 1.25, so 15 becomes 18.75 and then 19.
    return scale > 1.0 ? int(std::ceil(pixels * scale)) : pixels;
}

} // namespace tavenor
