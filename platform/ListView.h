#pragma once

#include <QTreeView>

// The report-style list of domain rows: one row per domain, no tree decoration, rows of one
// height so that a million of them scroll as easily as ten.
class ListView : public QTreeView
{
    Q_OBJECT

public:
    explicit ListView(QWidget *parent = nullptr);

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
};
