#include "platform/CompletionLists.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>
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

    const QPoint global = press->globalPosition().toPoint();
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
    const QPointF local = window->mapFromGlobal(press->globalPosition());
    QMouseEvent replay(QEvent::MouseButtonPress, local, local, press->globalPosition(),
                       press->button(), press->buttons(), press->modifiers(),
                       press->pointingDevice());
    QCoreApplication::sendEvent(window, &replay);
    return true;
}
