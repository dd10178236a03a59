#include "editoraccess.h"

#include "contrast.h"

#include <QAccessibleWidget>
#include <QWidget>
#include <QImage>
#include <QPixmap>

#include <algorithm>

namespace tavenor {

// A picture drawn in fixed colours that would vanish on the bar's background
// (a high-contrast desktop palette) is drawn in the palette's button text
// colour instead; one that shows stays as it is.
QIcon readableIcon(const QIcon &icon, const QColor &background, const QColor &fallback)
{
    const QImage picture = icon.pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
    double best = 1.0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            if (qAlpha(p) >= 128)
                best = std::max(best, contrastRatio(QColor(p), background));
        }
    if (best >= 3.0)
        return icon;
    QImage recoloured = picture;
    for (int y = 0; y < recoloured.height(); ++y)
        for (int x = 0; x < recoloured.width(); ++x) {
            const int alpha = qAlpha(recoloured.pixel(x, y));
            recoloured.setPixel(x, y, qRgba(fallback.red(), fallback.green(), fallback.blue(), alpha));
        }
    return QIcon(QPixmap::fromImage(recoloured));
}

namespace {

// The editor is a window of its own to a screen reader, not a filler.
class EditorAccessible final : public QAccessibleWidget {
public:
    explicit EditorAccessible(QWidget *w)
        : QAccessibleWidget(w, QAccessible::Window)
    {
    }
};

QAccessibleInterface *editorFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("tavenor::TForm3") && object && object->isWidgetType())
        return new EditorAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

void installEditorAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(editorFactory);
        return true;
    }();
    Q_UNUSED(installed)
}

} // namespace tavenor
