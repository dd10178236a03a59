#pragma once

#include <QColor>
#include <QDialog>
#include <QFont>

#include <optional>

class QComboBox;
class QFontDialog;
class QVBoxLayout;

namespace tavenor {

// The editor's font dialog: the toolkit's font chooser (family, style, size,
// strike-out and underline effects) with the colour choice of a classic font
// dialog below it.
class FontDialog final : public QDialog {
    Q_OBJECT
public:
    explicit FontDialog(QWidget *parent = nullptr);

    void setSelectedFont(const QFont &font);
    QFont selectedFont() const;

    // A colour outside the standard sixteen is added to the list as "Custom".
    void setColor(const QColor &color);
    QColor color() const;

    // The toolkit's chooser inside the dialog, made on first use.
    QFontDialog *fontChooser() const;
    QComboBox *colorBox() const { return m_color; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void applyPendingFont() const;

    mutable QFontDialog *m_fonts = nullptr;
    QComboBox *m_color;
    QVBoxLayout *m_layout = nullptr;
    mutable std::optional<QFont> m_pending; // asked for while hidden
};

} // namespace tavenor
