#pragma once

#include "error.h"
#include "errorreport.h"

#include <QString>
#include <concepts>
#include <exception>
#include <utility>

namespace tavenor {

// Runs one command or event handler. An Error (or any std::exception) ends the
// handler where it happens and is shown by the standard error report; nothing
// is ever thrown into Qt's event loop.
template <typename F, typename... Args>
void runHandler(F &&f, Args &&...args) noexcept
{
    try {
        std::forward<F>(f)(std::forward<Args>(args)...);
    } catch (const Error &e) {
        ErrorReport::show(e.message());
    } catch (const std::exception &e) {
        ErrorReport::show(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ErrorReport::show(QStringLiteral("Unknown error"));
    }
}

// Wraps a handler so that it can be connected to a signal:
//   connect(action, &QAction::triggered, this, guarded([this] { Action1Execute(); }));
// The wrapper is callable with exactly the arguments `f` accepts, so Qt passes
// a signal's leading arguments as usual. The constraint is a requires-clause on
// a named class: Qt counts a functor's arguments by trying calls, and GCC and
// Clang agree on this form (a generic lambda with a trailing decltype was
// accepted by Clang only).
template <typename F>
class Guarded {
public:
    explicit Guarded(F f) : m_f(std::move(f)) {}

    template <typename... Args>
        requires std::invocable<F &, Args...>
    void operator()(Args &&...args)
    {
        runHandler(m_f, std::forward<Args>(args)...);
    }

private:
    F m_f;
};

template <typename F>
Guarded<F> guarded(F f)
{
    return Guarded<F>(std::move(f));
}

} // namespace tavenor
