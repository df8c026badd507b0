#pragma once

#include <QTableView>

class QHeaderView;

// The report-style list of domain rows: column headers above, one row per domain, whole rows
// selected. A table view rather than a tree view: with rows of one fixed height it keeps no
// per-row layout, so adding or removing rows in a list of a million costs next to nothing.
class ListView : public QTableView
{
    Q_OBJECT

public:
    explicit ListView(QWidget *parent = nullptr);

    // The column headers.
    QHeaderView *header() const;

    // The 1-based position of the list's current row, or 0 when it has none.
    int selectedPosition() const;

Q_SIGNALS:
    // A mouse button went down over the list; the row under the pointer is already current.
    void mouseDown(Qt::MouseButton button, const QPoint &globalPos);
    // The context-menu key or Shift+F10 was pressed; the position lies on the current row.
    void menuKeyPressed(const QPoint &globalPos);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    // A cell whose text is cut off shows the whole of it as a tooltip.
    bool viewportEvent(QEvent *event) override;

private:
    void fitRowHeight();
};
