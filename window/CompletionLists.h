#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QWindow>

class QDialog;
class QMouseEvent;

// Keeps the completion lists of a dialog's text fields (the file dialogs' file-name field has
// one) from swallowing the user's clicks and keys.
//
// A completion list is a popup: while it is open, the next click anywhere only closes it and
// every key goes to it. Two things follow from that in a dialog kept between uses. A click
// on the dialog's own buttons or file list while the list is open would be lost, so such a
// click closes the list and then goes on to the control under the pointer, as the system's
// own dialogs do. And a list still open when the dialog closes (Enter or the close box with the
// list shown) would outlive the dialog and take the window's next click and keys, so it closes
// with the dialog. A press passed on like this may be the first of a double-click; its second
// press is then taken for one, as the window would have taken it.
class CompletionLists : public QObject
{
    Q_OBJECT

public:
    // Sets this up once for the dialog; later calls do nothing.
    static void attachTo(QDialog &dialog);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit CompletionLists(QDialog &dialog);
    void closeAll();
    bool passOnPress(QWidget *list, const QMouseEvent &press);
    bool completeDoubleClick(QWindow *window, QMouseEvent &press);

    QDialog &m_dialog;
    // The press last passed on: a second one here soon after makes a double-click.
    QPointer<QWindow> m_pressWindow;
    Qt::MouseButton m_pressButton = Qt::NoButton;
    quint64 m_pressTime = 0;
    QPointF m_pressAt;
};
