#pragma once

#include <QSplitter>

namespace tavenor {

// The outline beside the page, with a handle between them that the reader
// drags to widen the outline. The outline keeps its width when the window
// is resized, and the width the reader chose is kept for the next start.
class OutlineSplitter final : public QSplitter {
    Q_OBJECT
public:
    static constexpr int FirstWidth = 193; // the outline before the reader changes it

    explicit OutlineSplitter(QWidget *parent = nullptr);

    // Reads the outline's width of the last run; call once both sides are added.
    void restoreOutlineWidth();
    int outlineWidth() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyWidth();

    int m_wanted = FirstWidth;
    bool m_placed = false;
};

} // namespace tavenor
