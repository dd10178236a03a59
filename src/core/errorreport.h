#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace tavenor {

// The standard error report: a message box titled with the application's
// display name ("Tavenor"), an error icon, an OK button.
class ErrorReport {
public:
    // The report is never narrower than this (pixels), so that its title shows whole.
    static constexpr int MinimumWidth = 260;

    // The message with a full stop appended when its last character comes
    // after '.' in the code table (so none after ')' or a closing quote).
    static QString text(const QString &message);

    // Shows the report for `message` (modal, waits for OK).
    static void show(const QString &message);

    // Tests replace the message box by a sink that receives the final text.
    // Passing an empty function restores the message box.
    using Sink = std::function<void(const QString &text)>;
    static void setSink(Sink sink);
};

} // namespace tavenor
