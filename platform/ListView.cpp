#include "platform/ListView.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

ListView::ListView(QWidget *parent) : QTreeView(parent)
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSortingEnabled(false);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    // The popup opens from the press handlers alone. The context-menu event that some systems
    // send besides the press ends here, so nothing above the list can answer it a second time.
    setContextMenuPolicy(Qt::PreventContextMenu);
}

int ListView::selectedPosition() const
{
    const QModelIndex current = currentIndex();
    if (!current.isValid() || !selectionModel() || !selectionModel()->isRowSelected(current.row()))
        return 0;
    return current.row() + 1;
}

void ListView::mousePressEvent(QMouseEvent *event)
{
    QTreeView::mousePressEvent(event);
    Q_EMIT mouseDown(event->button(), event->globalPosition().toPoint());
}

void ListView::keyPressEvent(QKeyEvent *event)
{
    const bool menuKey = event->key() == Qt::Key_Menu && event->modifiers() == Qt::NoModifier;
    const bool shiftF10 = event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier;
    if (!menuKey && !shiftF10) {
        QTreeView::keyPressEvent(event);
        return;
    }
    event->accept();
    // Opened by the keyboard, the menu belongs next to the row the keyboard is on.
    QPoint where = viewport()->rect().topLeft();
    const QModelIndex current = currentIndex();
    if (current.isValid()) {
        // As a right press does with the row under the pointer, the key makes its row the
        // selected one, so the menu's entries act on the row it is shown beside.
        selectionModel()->select(current,
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(current);
        const QRect row = visualRect(current);
        where = QPoint(row.left(), row.center().y());
    }
    Q_EMIT menuKeyPressed(viewport()->mapToGlobal(where));
}
