/*
 * Accepts only a WebEnginePageView, so a null view throws as well. The factory holds it through a
 * QPointer, which keeps a stored factory from calling a destroyed view.
 */
#include "enginepages.h"

#include "error.h"
#include "webenginepageview.h"

#include <QPointer>

namespace tavenor::exporting {

PageRenderer::PageFactory enginePages(PageView *view)
{
    auto *engine = qobject_cast<WebEnginePageView *>(view);
    if (!engine)
        throw Error(QStringLiteral("Este visor no puede imprimir páginas"));
    return [engine = QPointer<WebEnginePageView>(engine)](QObject *owner) -> QWebEnginePage * {
        return engine ? engine->createOffscreenPage(owner) : nullptr;
    };
}

} // namespace tavenor::exporting
