#pragma once

namespace tavenor {

// Shows assistive technology only the page on show of a PageStack: the
// pages prepared out of sight are no part of the window a reader hears.
// Safe to call more than once.
void installPageStackAccessibility();

} // namespace tavenor
