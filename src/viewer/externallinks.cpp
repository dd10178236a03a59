/*
 * Filters an address, asks the reader about it and passes it to the desktop's opener in a separate
 * process. Nothing here blocks: the answer to the question and the end of the process both arrive
 * as signals, and a failed start or a bad exit leads to the same warning box.
 */
#include "externallinks.h"

#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrlQuery>

namespace tavenor {

namespace {

const QString Title = QStringLiteral("Tavenor");

// The desktop's opener for any address (a browser for the web, the mail
// program for mailto); its exit code says whether some program took it.
const QString Opener = QStringLiteral("xdg-open");

} // namespace

ExternalLinks::ExternalLinks(QWidget *dialogParent)
    : QObject(dialogParent)
    , m_dialogParent(dialogParent)
{
}

QUrl ExternalLinks::handedOver(const QUrl &url)
{
    if (!url.isValid())
        return {};
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return url.host().isEmpty() ? QUrl() : url;
    if (scheme != QLatin1String("mailto"))
        return {};
    // Anything else a mail address may carry (attachments, copies, other
    // headers) could make the mail program send what the reader never saw.
    const QUrlQuery query(url);
    QUrlQuery kept;
    // The outer loop fixes the order and spelling of the names, and the break keeps the first
    // match of each: "cc=b&BODY=1&body=2&Subject=s" becomes "subject=s&body=1". Values stay
    // percent-encoded throughout, so an encoded "&" inside one cannot split it into a new item.
    for (const QLatin1String key : {QLatin1String("subject"), QLatin1String("body")}) {
        for (const auto &[name, value] : query.queryItems(QUrl::FullyEncoded)) {
            if (name.compare(key, Qt::CaseInsensitive) == 0) {
                kept.addQueryItem(key, value);
                break;
            }
        }
    }
    QUrl mail;
    mail.setScheme(QStringLiteral("mailto"));
    mail.setPath(url.path(QUrl::FullyEncoded), QUrl::TolerantMode);
    if (!kept.isEmpty())
        mail.setQuery(kept.query(QUrl::FullyEncoded), QUrl::TolerantMode);
    // Recipients count only in the path: "mailto:?to=a" loses its query item, has an empty path
    // and so comes back invalid.
    return mail.path().isEmpty() ? QUrl() : mail;
}

void ExternalLinks::offer(const QUrl &url)
{
    const QUrl address = handedOver(url);
    // The pointer clears itself when the closed box is deleted, which is what lets the next
    // question through.
    if (!address.isValid() || m_question)
        return;
    auto *box = new QMessageBox(QMessageBox::Question, Title,
                                QStringLiteral("Abrir en el navegador: %1").arg(address.toString(QUrl::FullyEncoded)),
                                QMessageBox::NoButton, m_dialogParent);
    // The address comes from a page, so any markup in it must appear as text.
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setAccessibleName(QStringLiteral("Abrir en el navegador"));
    QPushButton *openButton = box->addButton(QStringLiteral("Abrir"), QMessageBox::AcceptRole);
    QPushButton *cancel = box->addButton(QStringLiteral("Cancelar"), QMessageBox::RejectRole);
    // Enter and Escape both decline; opening takes a deliberate choice.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    connect(box, &QMessageBox::finished, this, [this, box, openButton, address] {
        if (box->clickedButton() == openButton)
            open(address);
    });
    m_question = box;
    box->open();
}

void ExternalLinks::open(const QUrl &url)
{
    // The address goes as one argument, never through a shell.
    auto *process = new QProcess(this);
    process->setProgram(Opener);
    process->setArguments({url.toString(QUrl::FullyEncoded)});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    // A process that failed to start never emits finished, so it is cleaned up and reported here.
    // A crash emits both signals and is left to the handler below, or the reader would be told
    // twice.
    connect(process, &QProcess::errorOccurred, this, [this, process, url](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        process->deleteLater();
        tellNoProgram(url);
    });
    connect(process, &QProcess::finished, this, [this, process, url](int code, QProcess::ExitStatus status) {
        process->deleteLater();
        if (status != QProcess::NormalExit || code != 0)
            tellNoProgram(url);
    });
    process->start();
    // start() does not wait for the opener's result, so a warning may still follow this signal.
    emit handedToDesktop(url);
}

void ExternalLinks::tellNoProgram(const QUrl &url)
{
    auto *box = new QMessageBox(QMessageBox::Warning, Title,
                                QStringLiteral("No hay ningún programa que pueda abrir esta dirección: %1")
                                    .arg(url.toString(QUrl::FullyEncoded)),
                                QMessageBox::Ok, m_dialogParent);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setAccessibleName(QStringLiteral("No se puede abrir la dirección"));
    box->open();
}

} // namespace tavenor
