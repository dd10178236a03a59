#pragma once

#include <QString>
#include <stdexcept>

namespace tavenor {

// The one failure type of the program: it carries the message the user sees.
// Handlers never catch it themselves; the adaptor in handler.h reports it.
class Error : public std::runtime_error {
public:
    explicit Error(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}

    const QString &message() const noexcept { return m_message; }

private:
    QString m_message;
};

} // namespace tavenor
