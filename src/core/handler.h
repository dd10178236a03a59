#pragma once

#include "error.h"
#include "errorreport.h"

#include <QString>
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
// a signal's leading arguments as usual.
template <typename F>
auto guarded(F f)
{
    return [f = std::move(f)](auto &&...args) mutable
               -> decltype(f(std::forward<decltype(args)>(args)...), void()) {
        runHandler([&] { f(std::forward<decltype(args)>(args)...); });
    };
}

} // namespace tavenor
