#pragma once

namespace tavenor {

// Makes every gradient button known to assistive technology as a push button
// named by its caption, with a press action. Safe to call more than once.
void installGradBtnAccessibility();

} // namespace tavenor
