#pragma once

#include "courseaddress.h"

#include <QWebEngineUrlSchemeHandler>

namespace tavenor {

// Serves the course's files to the engine, and nothing else: every request
// goes through the address resolver. A document that cannot be served gets a
// short page of ours; any other resource simply fails.
class CourseSchemeHandler final : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    CourseSchemeHandler(const QString &courseFolder, QObject *parent);

    // Must run before the QApplication exists.
    static void registerScheme();

    // A document request with this header set to "1" gets an empty page: a
    // load of it counts the address as visited and does nothing else.
    static constexpr const char *VisitHeader = "X-Tavenor-Visit";

    void requestStarted(QWebEngineUrlRequestJob *job) override;

    const CourseAddressResolver &resolver() const { return m_resolver; }

private:
    void replyPage(QWebEngineUrlRequestJob *job, const QString &html);
    bool serveFile(QWebEngineUrlRequestJob *job, const CoursePath &target);

    CourseAddressResolver m_resolver;
};

} // namespace tavenor
