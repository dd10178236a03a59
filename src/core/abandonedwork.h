#pragma once

#include <atomic>

namespace tavenor {

// Background work that did not stop in time when its owner went away (a thread still inside one
// page, say) and was left running. The process then ends without running its exit-time clean-up,
// which such work could still be using.
inline std::atomic_int &abandonedWork()
{
    static std::atomic_int count{0};
    return count;
}

} // namespace tavenor
