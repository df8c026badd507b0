// The binding of every button and menu entry to its operation.
#include "app/Form1.h"

#include "domains/ListCommands.h"
#include "update/UpdateCheck.h"

// Each index builds a fresh ListCommands over this form for that one operation. Index 1, and any
// index other than 0, 2, 3 and 4, reaches the default and does nothing.
void Form1::Command1_Click(int index)
{
    switch (index) {
    case 0:
        ListCommands(*this).AddDomain();
        break;
    case 2:
        ListCommands(*this).ImportDomains();
        break;
    case 3:
        ListCommands(*this).ExportDomains();
        break;
    case 4:
        updateCheck().OpenForum();
        break;
    default:
        break;
    }
}

void Form1::Command2_Click() {}

void Form1::ListView1_MouseDown(Qt::MouseButton, const QPoint &) {}

void Form1::cxym_Click() {}

void Form1::del_Click()
{
    // The ListCommands lives only for this call; whatever it deletes is decided inside it.
    ListCommands(*this).deleteSelected();
}

void Form1::clear_Click()
{
    ListCommands(*this).clearList();
}

void Form1::sm_Click() {}

void Form1::endd_Click() {}
