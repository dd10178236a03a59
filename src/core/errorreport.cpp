#include "errorreport.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>

namespace tavenor {

namespace {
ErrorReport::Sink &sink()
{
    static ErrorReport::Sink s;
    return s;
}
} // namespace

QString ErrorReport::text(const QString &message)
{
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}

void ErrorReport::show(const QString &message)
{
    const QString shown = text(message);
    if (sink()) {
        sink()(shown);
        return;
    }
    QMessageBox box(QMessageBox::Critical, QGuiApplication::applicationDisplayName(), shown,
                    QMessageBox::Ok, QApplication::activeWindow());
    // Messages quote course files and documents: never read them as markup.
    box.setTextFormat(Qt::PlainText);
    // A short message would give a box so narrow that the window manager cuts
    // its title between its buttons.
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout()))
        grid->addItem(new QSpacerItem(MinimumWidth, 0, QSizePolicy::Fixed, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    box.exec();
}

void ErrorReport::setSink(Sink s) { sink() = std::move(s); }

} // namespace tavenor
