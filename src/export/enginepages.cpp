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
        if (!engine)
            throw Error(QStringLiteral("El visor de páginas ya no existe"));
        return engine->createOffscreenPage(owner);
    };
}

} // namespace tavenor::exporting
