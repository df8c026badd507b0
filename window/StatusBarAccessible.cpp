/*
 * Gives each StatusBar, matched by exact class name, an accessible interface with the status bar
 * role once install has registered the factory with Qt.
 */
#include "window/StatusBarAccessible.h"

#include "window/StatusBar.h"

namespace {

QAccessibleInterface *statusBarInterface(const QString &className, QObject *object)
{
    if (className != QLatin1String(StatusBar::staticMetaObject.className()))
        return nullptr;
    auto *bar = qobject_cast<StatusBar *>(object);
    return bar ? new StatusBarAccessible(bar) : nullptr;
}

} // namespace

StatusBarAccessible::StatusBarAccessible(QWidget *bar)
    : QAccessibleWidget(bar, QAccessible::StatusBar)
{
}

void StatusBarAccessible::install()
{
    // Static initialization runs once, so later calls register nothing.
    static const bool installed = [] {
        QAccessible::installFactory(statusBarInterface);
        return true;
    }();
    Q_UNUSED(installed);
}
