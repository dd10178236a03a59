/*
 * Shows progress on a single terminal line, which update() redraws from its start and clear()
 * erases, with m_drawn telling both whether a bar is on screen.
 */
#include "progressbar.h"

#include <QByteArray>

#include <unistd.h>

namespace tavenor::checker {

namespace {
constexpr int kWidth = 40;
}

ProgressBar::ProgressBar(std::FILE *stream)
    : m_stream(stream)
    , m_enabled(::isatty(::fileno(stream)) == 1)
{
}

ProgressBar::~ProgressBar()
{
    clear();
}

void ProgressBar::update(int done, int total)
{
    // The first and the final count are drawn without waiting. m_drawn is tested before the timer,
    // which starts with the first draw.
    if (!m_enabled || (m_drawn && done < total && m_sinceDraw.elapsed() < 100))
        return;
    // 30 of 120 pages fill 30 * 40 / 120 = 10 places.
    const int filled = total > 0 ? int(qint64(done) * kWidth / total) : 0;
    const QByteArray bar = QByteArray(filled, '#') + QByteArray(kWidth - filled, '-');
    std::fprintf(m_stream, "\r[%s] %d/%d páginas", bar.constData(), done, total);
    std::fflush(m_stream);
    m_drawn = true;
    m_sinceDraw.restart();
}

void ProgressBar::clear()
{
    if (!m_drawn)
        return;
    std::fprintf(m_stream, "\r\033[K");
    std::fflush(m_stream);
    m_drawn = false;
}

} // namespace tavenor::checker
