#include "window/ListView.h"

#include <QEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolTip>

ListView::ListView(QWidget *parent) : QTableView(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSortingEnabled(false);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    // Tab leaves the list for the next control instead of walking its cells.
    setTabKeyNavigation(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    // No row headers, and every row as high as the font needs: one height for all rows.
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

    QHeaderView *columns = horizontalHeader();
    columns->setStretchLastSection(false);
    columns->setSectionsMovable(false);
    columns->setHighlightSections(false);
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The popup opens from the press handlers alone. The context-menu event that some systems
    // send besides the press ends here, so nothing above the list can answer it a second time.
    setContextMenuPolicy(Qt::PreventContextMenu);
    fitRowHeight();
}

QHeaderView *ListView::header() const
{
    return horizontalHeader();
}

void ListView::changeEvent(QEvent *event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitRowHeight();
}

void ListView::fitRowHeight()
{
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
}

bool ListView::viewportEvent(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QTableView::viewportEvent(event);
    // Asked only for the cell under the pointer, when the pointer rests: the rows themselves
    // carry no tooltip, so a million of them cost nothing more.
    const auto *help = static_cast<QHelpEvent *>(event);
    const QModelIndex index = indexAt(help->pos());
    const QRect cell = visualRect(index);
    if (index.isValid()) {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        option.rect = cell;
        // The delegate's width for the whole text, margins included, as it draws it.
        if (itemDelegateForIndex(index)->sizeHint(option, index).width() > cell.width()) {
            QToolTip::showText(help->globalPos(), index.data(Qt::DisplayRole).toString(),
                               viewport(), cell);
            return true;
        }
    }
    QToolTip::hideText();
    event->ignore();
    return true;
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
    QTableView::mousePressEvent(event);
    Q_EMIT mouseDown(event->button(), event->globalPosition().toPoint());
}

void ListView::keyPressEvent(QKeyEvent *event)
{
    const bool menuKey = event->key() == Qt::Key_Menu && event->modifiers() == Qt::NoModifier;
    const bool shiftF10 = event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier;
    if (!menuKey && !shiftF10) {
        QTableView::keyPressEvent(event);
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
