#pragma once

#include <QElapsedTimer>

#include <cstdio>

namespace tavenor::checker {

// A one-line progress bar on a terminal: drawn only when `stream` is one,
// redrawn at most ten times a second, and wiped when done.
class ProgressBar {
public:
    explicit ProgressBar(std::FILE *stream);
    ~ProgressBar();

    bool shown() const { return m_enabled; }
    void update(int done, int total);
    void clear();

private:
    std::FILE *m_stream;
    bool m_enabled;
    bool m_drawn = false;
    QElapsedTimer m_sinceDraw;
};

} // namespace tavenor::checker
