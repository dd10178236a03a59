#pragma once

#include "pagerenderer.h"

namespace tavenor {
class PageView;
}

namespace tavenor::exporting {

// Off-screen pages made by `view`'s engine, with its profile and confinement.
// Throws Error when the view's engine cannot print pages out of sight; the
// factory makes none (nullptr) once the view is gone.
PageRenderer::PageFactory enginePages(PageView *view);

} // namespace tavenor::exporting
