#pragma once
// A written PDF read back as a reader's tools see it: poppler's pdftotext and
// pdfinfo for text and fields, qpdf for the outline and the links' targets.
// Needs C++17 where it includes qpdf (see src/export).

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStringList>

#include <qpdf/JSON.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFNameTreeObjectHelper.hh>
#include <qpdf/QPDFOutlineDocumentHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <functional>

namespace pdfreadback {

inline QString tool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline QString textOf(const QString &pdf, int pageNumber = 0)
{
    QStringList args;
    if (pageNumber > 0)
        args << QStringLiteral("-f") << QString::number(pageNumber) << QStringLiteral("-l") << QString::number(pageNumber);
    return tool(QStringLiteral("pdftotext"), args << pdf << QStringLiteral("-"));
}

inline QString infoField(const QString &pdf, const QString &field)
{
    for (const QString &line : tool(QStringLiteral("pdfinfo"), {pdf}).split(QLatin1Char('\n'))) {
        if (line.startsWith(field + QLatin1Char(':')))
            return line.mid(field.size() + 1).trimmed();
    }
    return {};
}

// The document's outline as "depth title -> page" lines (pages from 0).
inline QStringList outlineOf(const QString &pdf)
{
    QPDF doc;
    doc.processFile(QFile::encodeName(pdf).constData());
    const std::vector<QPDFObjectHandle> pages = doc.getAllPages();
    QPDFOutlineDocumentHelper outlines(doc);
    QStringList lines;
    std::function<void(std::vector<QPDFOutlineObjectHelper>, int)> walk = [&](auto items, int depth) {
        for (QPDFOutlineObjectHelper &item : items) {
            const QPDFObjectHandle target = item.getDestPage();
            int at = -1;
            for (size_t i = 0; i < pages.size(); ++i)
                if (pages[i].getObjGen() == target.getObjGen())
                    at = int(i);
            lines << QStringLiteral("%1 %2 -> %3").arg(depth).arg(QString::fromStdString(item.getTitle())).arg(at);
            walk(item.getKids(), depth + 1);
        }
    };
    walk(outlines.getTopLevelOutlines(), 0);
    return lines;
}

// The links of page `index`: "page N" for one inside the document, the address
// for one that leaves it, "none" for one that leads nowhere. A named place
// is looked up in the document's names.
inline QStringList linksOf(const QString &pdf, int index)
{
    QPDF doc;
    doc.processFile(QFile::encodeName(pdf).constData());
    const std::vector<QPDFObjectHandle> pages = doc.getAllPages();
    QStringList links;
    QPDFObjectHandle onPage = pages[size_t(index)];
    QPDFObjectHandle annots = onPage.getKey("/Annots");
    for (int i = 0; annots.isArray() && i < annots.getArrayNItems(); ++i) {
        QPDFObjectHandle link = annots.getArrayItem(i);
        if (!link.getKey("/Subtype").isNameAndEquals("/Link"))
            continue;
        QPDFObjectHandle dest = link.getKey("/Dest");
        if (dest.isString()) {
            QPDFObjectHandle named;
            QPDFNameTreeObjectHelper places(doc.getRoot().getKey("/Names").getKey("/Dests"), doc);
            if (places.findObject(dest.getUTF8Value(), named))
                dest = named;
        }
        if (dest.isArray()) {
            for (size_t p = 0; p < pages.size(); ++p)
                if (pages[p].getObjGen() == dest.getArrayItem(0).getObjGen())
                    links << QStringLiteral("page %1").arg(p);
        } else if (link.getKey("/A").isDictionary()) {
            links << QString::fromStdString(link.getKey("/A").getKey("/URI").getStringValue());
        } else {
            links << QStringLiteral("none");
        }
    }
    links.sort();
    return links;
}

// Page `pageNumber` (from 1) drawn by poppler at `dpi`.
inline QImage pageImage(const QString &pdf, int pageNumber, int dpi = 20)
{
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), QString::number(pageNumber),
                                          QStringLiteral("-l"), QString::number(pageNumber), QStringLiteral("-singlefile"), pdf});
    p.waitForFinished(30000);
    return QImage::fromData(p.readAllStandardOutput(), "PPM");
}

} // namespace pdfreadback
