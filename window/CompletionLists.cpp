#include "window/CompletionLists.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleHints>
#include <QWindow>

void CompletionLists::attachTo(QDialog &dialog)
{
    if (!dialog.findChild<CompletionLists *>(QString(), Qt::FindDirectChildrenOnly))
        new CompletionLists(dialog);
}

CompletionLists::CompletionLists(QDialog &dialog) : QObject(&dialog), m_dialog(dialog)
{
    for (QCompleter *completer : dialog.findChildren<QCompleter *>()) {
        QAbstractItemView *list = completer->popup();
        // Passing the click on is done here; Qt's own replay, on the systems that have one,
        // would pass it on a second time.
        list->setAttribute(Qt::WA_NoMouseReplay);
        list->installEventFilter(this);
    }
    connect(&dialog, &QDialog::finished, this, &CompletionLists::closeAll);
}

void CompletionLists::closeAll()
{
    for (QCompleter *completer : m_dialog.findChildren<QCompleter *>())
        completer->popup()->hide();
}

bool CompletionLists::eventFilter(QObject *watched, QEvent *event)
{
    if (auto *window = qobject_cast<QWindow *>(watched)) {
        if (event->type() != QEvent::MouseButtonPress)
            return false;
        window->removeEventFilter(this);
        return completeDoubleClick(window, *static_cast<QMouseEvent *>(event));
    }

    auto *list = static_cast<QWidget *>(watched);
    if (event->type() == QEvent::KeyPress) {
        // Enter goes on to the field, which accepts the dialog or opens the folder typed. The
        // field takes the key, and the list would stay open on its own: it closes first.
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            list->hide();
        return false;
    }
    if (event->type() != QEvent::MouseButtonPress)
        return false;
    const auto *press = static_cast<QMouseEvent *>(event);
    if (list->rect().contains(press->position().toPoint()))
        return false;
    return passOnPress(list, *press);
}

bool CompletionLists::passOnPress(QWidget *list, const QMouseEvent &press)
{
    const QPoint global = press.globalPosition().toPoint();
    list->hide();
    QWidget *target = QApplication::widgetAt(global);
    QWidget *modal = QApplication::activeModalWidget();
    // A click on a window that a modal dialog holds stays lost, as it would anyway.
    if (!target || (modal && target->window() != modal))
        return true;
    QWindow *window = target->window()->windowHandle();
    if (!window)
        return true;
    // Delivered at once, so that the release that follows finds the press already made.
    const QPointF local = window->mapFromGlobal(press.globalPosition());
    QMouseEvent replay(QEvent::MouseButtonPress, local, local, press.globalPosition(),
                       press.button(), press.buttons(), press.modifiers(), press.pointingDevice());
    replay.setTimestamp(press.timestamp());
    QCoreApplication::sendEvent(window, &replay);

    // The system saw this press go to the list, so it will not make a double-click of it and
    // the next one: watch for that next press here.
    m_pressWindow = window;
    m_pressButton = press.button();
    m_pressTime = press.timestamp();
    m_pressAt = press.globalPosition();
    window->installEventFilter(this);
    return true;
}

bool CompletionLists::completeDoubleClick(QWindow *window, QMouseEvent &press)
{
    const QStyleHints *hints = QGuiApplication::styleHints();
    const bool second =
        window == m_pressWindow && press.button() == m_pressButton &&
        press.timestamp() - m_pressTime <= quint64(hints->mouseDoubleClickInterval()) &&
        (press.globalPosition() - m_pressAt).manhattanLength() <= hints->mouseDoubleClickDistance();
    m_pressWindow = nullptr;
    if (!second)
        return false;
    // The press as it came, then the double-click that the window would have made of it.
    QCoreApplication::sendEvent(window, &press);
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, press.position(), press.scenePosition(),
                            press.globalPosition(), press.button(), press.buttons(),
                            press.modifiers(), press.pointingDevice());
    doubleClick.setTimestamp(press.timestamp());
    QCoreApplication::sendEvent(window, &doubleClick);
    return true;
}
