/*
 * Checks a course's presentation video in two stages and returns at most one warning, or an empty
 * list when nothing is wrong. checkAviFile first examines the file itself, and each result but
 * Playable ends the check there. Only then is GStreamer started and its discoverer run on the
 * file, which shows whether the plugins installed here can decode it. When some are missing, the
 * helpers turn the discoverer's installer details into codec names for the message. Last comes a
 * test that the file has a video stream at all.
 */
#include "videocheck.h"

#include "avifile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <gst/gst.h>
#include <gst/pbutils/pbutils.h>

#include <memory>

namespace tavenor::checker {

namespace {

// In nanoseconds, as GStreamer counts time; a file that takes longer ends as
// GST_DISCOVERER_TIMEOUT.
constexpr GstClockTime kDiscoverTimeout = 10 * GST_SECOND;

Problem warning(const QString &code, const QString &message)
{
    return {Severity::Warning, code, QString::fromLatin1(kVideoFileName), 0, {}, message};
}

// A codec the demuxer does not know is named by its FourCC, taken from the
// caps of the installer detail ("decoder-video/x-avi-unknown, fourcc=(int)N").
QString unknownFourcc(const QString &detail)
{
    // Details of another kind do not describe a decoder; the empty result makes missingCodecs()
    // keep the description it already has.
    static const QString prefix = QStringLiteral("decoder-");
    if (!detail.startsWith(prefix))
        return {};
    std::unique_ptr<GstCaps, void (*)(GstCaps *)> caps(gst_caps_from_string(detail.mid(prefix.size()).toUtf8().constData()),
                                                      [](GstCaps *c) { if (c) gst_caps_unref(c); });
    if (!caps || gst_caps_get_size(caps.get()) == 0)
        return {};
    // Borrowed from the caps, so it must not be used after they are released.
    const GstStructure *s = gst_caps_get_structure(caps.get(), 0);
    int fourcc = 0;
    if (!g_str_has_suffix(gst_structure_get_name(s), "-unknown") || !gst_structure_get_int(s, "fourcc", &fourcc))
        return {};
    QString text;
    for (int i = 0; i < 4; ++i) {
        // The first character sits in the lowest byte: 0x58564944 gives 0x44, 0x49, 0x56, 0x58,
        // which reads "DIVX". Bytes outside printable ASCII become a question mark, so the message
        // never carries control characters.
        const int c = (unsigned(fourcc) >> (8 * i)) & 0xff;
        text += c >= 0x20 && c < 0x7f ? QChar(c) : QChar(u'?');
    }
    return text;
}

// The names of the missing codecs, from the installer details
// ("gstreamer|1.0|app|Description|detail").
QStringList missingCodecs(GstDiscovererInfo *info)
{
    QStringList names;
    // The array belongs to info and is not freed here; the strings are copied into QStrings, so
    // the names may outlive it.
    const gchar **details = gst_discoverer_info_get_missing_elements_installer_details(info);
    for (const gchar **d = details; d && *d; ++d) {
        const QStringList fields = QString::fromUtf8(*d).split(QLatin1Char('|'));
        // A detail with too few fields is shown whole rather than lost.
        QString name = fields.size() > 3 ? fields.at(3) : QString::fromUtf8(*d);
        if (fields.size() > 4) {
            const QString unknown = unknownFourcc(fields.at(4));
            if (!unknown.isEmpty())
                name = unknown;
        }
        // Two streams lacking the same codec name it once.
        if (!names.contains(name))
            names.append(name);
    }
    return names;
}

QString quotedList(const QStringList &names)
{
    QStringList quoted;
    for (const QString &n : names)
        quoted.append(QStringLiteral("«%1»").arg(n));
    return quoted.join(QStringLiteral(", "));
}

} // namespace

Problems checkVideo(const QString &folder)
{
    const QString path = QDir(folder).filePath(QString::fromLatin1(kVideoFileName));
    const QFileInfo file(path);
    switch (course::checkAviFile(path)) {
    case course::AviFileCheck::Playable:
        break;
    case course::AviFileCheck::Missing: {
        // Another case is no help: the viewer opens the name exactly.
        QString message = QStringLiteral("falta el vídeo de presentación");
        // QDir matches name filters without regard to case unless told otherwise, so a file called
        // PRESENT.AVI is found here and named in the message.
        const QStringList similar = QDir(folder).entryList({QString::fromLatin1(kVideoFileName)},
                                                           QDir::Files | QDir::Hidden | QDir::System);
        if (!similar.isEmpty())
            message += QStringLiteral(" (el visor no abre «%1»: el nombre debe ser «%2» tal cual)")
                           .arg(similar.first(), QString::fromLatin1(kVideoFileName));
        return {warning(QStringLiteral("video-missing"), message)};
    }
    case course::AviFileCheck::NotRegular:
        return {warning(QStringLiteral("video-unplayable"), QStringLiteral("no es un archivo normal"))};
    case course::AviFileCheck::Unreadable:
        return {warning(QStringLiteral("video-unplayable"), QStringLiteral("no se puede leer"))};
    case course::AviFileCheck::NotAvi:
        return {warning(QStringLiteral("video-unplayable"), QStringLiteral("no es un archivo AVI"))};
    case course::AviFileCheck::TooLarge:
        return {warning(QStringLiteral("video-unplayable"),
                        QStringLiteral("el visor no lo reproduce: tiene %1 bytes, más de 2 GiB").arg(file.size()))};
    case course::AviFileCheck::HugeChunk:
        return {warning(QStringLiteral("video-unplayable"),
                        QStringLiteral("el visor no lo reproduce: su cabecera o su índice son demasiado grandes"))};
    }

    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);
    // GLib expects this to be null before a call that may set it. It still is after
    // gst_discoverer_new succeeds, so the discovery below can use it again.
    GError *error = nullptr;
    std::unique_ptr<GstDiscoverer, void (*)(GstDiscoverer *)> discoverer(
        gst_discoverer_new(kDiscoverTimeout, &error), [](GstDiscoverer *d) { if (d) g_object_unref(d); });
    if (!discoverer) {
        const QString why = error ? QString::fromUtf8(error->message) : QString();
        g_clear_error(&error);
        // A code of its own, because here the framework failed to start and nothing is known about
        // the file.
        return {warning(QStringLiteral("video-unchecked"),
                        QStringLiteral("no se puede comprobar el vídeo: %1").arg(why))};
    }
    const QByteArray uri = QUrl::fromLocalFile(file.absoluteFilePath()).toEncoded();
    std::unique_ptr<GstDiscovererInfo, void (*)(GstDiscovererInfo *)> info(
        gst_discoverer_discover_uri(discoverer.get(), uri.constData(), &error),
        [](GstDiscovererInfo *i) { if (i) g_object_unref(i); });
    // Copied before the error is freed, and kept even when info exists, since the default case
    // below reports it.
    const QString why = error ? QString::fromUtf8(error->message) : QString();
    g_clear_error(&error);
    if (!info)
        return {warning(QStringLiteral("video-unplayable"), QStringLiteral("no se puede reproducir: %1").arg(why))};

    switch (gst_discoverer_info_get_result(info.get())) {
    case GST_DISCOVERER_OK:
        break;
    case GST_DISCOVERER_MISSING_PLUGINS: {
        const QStringList codecs = missingCodecs(info.get());
        return {warning(QStringLiteral("video-codec-missing"),
                        codecs.isEmpty() ? QStringLiteral("no se puede reproducir: falta un códec")
                        : codecs.size() == 1
                            ? QStringLiteral("no se puede reproducir: falta el códec %1").arg(quotedList(codecs))
                            : QStringLiteral("no se puede reproducir: faltan los códecs %1").arg(quotedList(codecs)))};
    }
    case GST_DISCOVERER_TIMEOUT:
        return {warning(QStringLiteral("video-unplayable"), QStringLiteral("no se puede reproducir: no responde"))};
    default:
        return {warning(QStringLiteral("video-unplayable"), QStringLiteral("no se puede reproducir: %1").arg(why))};
    }

    // The discoverer can succeed on a file with sound only, so the streams are looked at too. The
    // list is the caller's to free, and only whether it was empty is kept.
    GList *videos = gst_discoverer_info_get_video_streams(info.get());
    const bool hasVideo = videos != nullptr;
    gst_discoverer_stream_info_list_free(videos);
    if (!hasVideo)
        return {warning(QStringLiteral("video-unplayable"), QStringLiteral("el archivo no contiene vídeo"))};
    return {};
}

} // namespace tavenor::checker
