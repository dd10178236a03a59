#include "gradbtnaccessible.h"

#include "gradbtn.h"

#include <QAccessibleWidget>

namespace tavenor {

namespace {

// The button draws its caption itself, so nothing in the widget tree names
// it: the caption is its name, and its press runs the button's click.
class GradBtnAccessible final : public QAccessibleWidget {
public:
    explicit GradBtnAccessible(TGradBtn *button)
        : QAccessibleWidget(button, QAccessible::Button)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        QString value = QAccessibleWidget::text(t); // an accessibleName set by the window wins
        if (value.isEmpty() && t == QAccessible::Name)
            value = button()->Caption();
        return value;
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (button()->isEnabled())
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString &actionName) override
    {
        if (actionName == pressAction() && button()->isEnabled()) {
            button()->Click();
            return;
        }
        QAccessibleWidget::doAction(actionName);
    }

    QStringList keyBindingsForAction(const QString &actionName) const override
    {
        if (actionName == pressAction())
            return {QStringLiteral("Return")};
        return QAccessibleWidget::keyBindingsForAction(actionName);
    }

private:
    TGradBtn *button() const { return static_cast<TGradBtn *>(widget()); }
};

QAccessibleInterface *gradBtnFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("tavenor::TGradBtn") && object && object->isWidgetType())
        return new GradBtnAccessible(static_cast<TGradBtn *>(object));
    return nullptr;
}

} // namespace

void installGradBtnAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(gradBtnFactory);
        return true;
    }();
    Q_UNUSED(installed)
}

} // namespace tavenor
