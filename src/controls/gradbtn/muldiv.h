#pragma once

#include <QtGlobal>
#include <climits>

namespace tavenor {

// a * b / c with the product taken exactly (64 bits) and the quotient rounded
// to the nearest integer, halves away from zero: mulDiv(1, 6, 12) == 1,
// mulDiv(1, -6, 12) == -1. A zero divisor, or a result that does not fit in
// 32 bits, gives -1 (the behaviour of the Windows kernel function MulDiv).
constexpr int mulDiv(int a, int b, int c) noexcept
{
    if (c == 0)
        return -1;
    const qint64 p = qint64(a) * qint64(b);
    const qint64 d = c;
    qint64 q = p / d;
    const qint64 r = p % d;
    const qint64 absR = r < 0 ? -r : r;
    const qint64 absD = d < 0 ? -d : d;
    if (2 * absR >= absD)
        q += ((p < 0) != (d < 0)) ? -1 : 1;
    if (q > INT_MAX || q < INT_MIN)
        return -1;
    return int(q);
}

} // namespace tavenor
