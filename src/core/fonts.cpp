#include "fonts.h"

#include <QFont>
#include <QString>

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
        QFont::removeSubstitutions(from);
        QFont::insertSubstitution(from, QString::fromLatin1(p.installedFace));
    }
}

} // namespace tavenor
