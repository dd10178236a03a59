#pragma once

#include <QColor>
#include <QDialog>
#include <QFont>

class QComboBox;
class QFontDialog;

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

    QFontDialog *fontChooser() const { return m_fonts; }
    QComboBox *colorBox() const { return m_color; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QFontDialog *m_fonts;
    QComboBox *m_color;
};

} // namespace tavenor
