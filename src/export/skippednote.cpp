/*
 * Words the message about an omitted page and paints it on a single A4 page. The page takes its
 * first sentence from the same function that callers can use for their notes, so both read alike.
 */
#include "skippednote.h"

#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace tavenor::exporting {

QString skippedNoteText(const QString &pageName, const QString &problem)
{
    constexpr qsizetype MaxShown = 200; // a page-list name may be of any length
    // A name of exactly 200 characters stays whole; one of 201 becomes its first 200 plus an
    // ellipsis.
    const QString shown = pageName.size() > MaxShown ? pageName.left(MaxShown) + QChar(0x2026) : pageName;
    return QStringLiteral("Página omitida: %1 (%2).").arg(shown, problem);
}

bool writeSkippedNote(const QString &pdfPath, const QString &pageName, const QString &problem)
{
    QPdfWriter writer(pdfPath);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter));
    writer.setResolution(300);
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSizeF(12);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // The painter's origin already lies inside the margins, so only the paint rectangle's size is
    // used; keeping its offset would count the margins twice.
    const QRect area(QPoint(0, 0), writer.pageLayout().paintRectPixels(writer.resolution()).size());
    painter.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                     skippedNoteText(pageName, problem)
                         + QStringLiteral("\n\nEsta página del curso no se incluyó en el documento."));
    return painter.end();
}

} // namespace tavenor::exporting
