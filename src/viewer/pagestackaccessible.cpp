/*
 * Gives assistive technology a PageStack with at most one child. Qt calls the registered factory
 * with class names, and it answers for PageStack alone; count, child and index then all come from
 * one list, read afresh at each call, so they agree even after the views have changed places.
 */
#include "pagestackaccessible.h"

#include "pagestack.h"

#include <QAccessibleWidget>
#include <QWebEngineView>

namespace tavenor {

namespace {

// The stack's children as a reader meets them: the view on show only, never
// a view that holds a prepared page (nor the focus ring drawn over them).
class PageStackAccessible final : public QAccessibleWidget {
public:
    explicit PageStackAccessible(PageStack *stack)
        : QAccessibleWidget(stack, QAccessible::Grouping)
    {
    }

    int childCount() const override { return int(children().size()); }

    QAccessibleInterface *child(int index) const override
    {
        const QList<QWidget *> list = children();
        return index >= 0 && index < list.size() ? QAccessible::queryAccessibleInterface(list.at(index)) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // An interface may stand for no object, or for one that is no widget; the cast below holds
        // only after these tests.
        if (!child || !child->object() || !child->object()->isWidgetType())
            return -1;
        return int(children().indexOf(static_cast<QWidget *>(child->object())));
    }

private:
    QList<QWidget *> children() const
    {
        auto *stack = static_cast<PageStack *>(widget());
        if (QWidget *view = stack->view())
            return {view};
        return {};
    }
};

QAccessibleInterface *pageStackFactory(const QString &className, QObject *object)
{
    // Null sends Qt on to its other factories and the base class names.
    if (className == QLatin1String("tavenor::PageStack") && object && object->isWidgetType())
        return new PageStackAccessible(static_cast<PageStack *>(object));
    return nullptr;
}

} // namespace

void installPageStackAccessibility()
{
    // The initialiser of a local static runs once, so later calls install nothing.
    static const bool installed = [] {
        QAccessible::installFactory(pageStackFactory);
        return true;
    }();
    Q_UNUSED(installed)
}

} // namespace tavenor
