#pragma once

#include <QObject>

class QDialog;

// Keeps the completion lists of a dialog's text fields (the file dialogs' file-name field has
// one) from swallowing the user's clicks and keys.
//
// A completion list is a popup: while it is open, the next click anywhere only closes it and
// every key goes to it. Two things follow from that in a dialog kept between uses. A click
// on the dialog's own buttons or file list while the list is open would be lost, so such a
// click closes the list and then goes on to the control under the pointer, as the system's
// own dialogs do. And a list still open when the dialog closes (Enter or the close box with the
// list shown) would outlive the dialog and take the window's next click and keys, so it closes
// with the dialog.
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

    QDialog &m_dialog;
};
