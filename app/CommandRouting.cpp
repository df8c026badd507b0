// The binding of every button and menu entry to its operation.
#include "app/Form1.h"

void Form1::Command1_Click(int index)
{
    switch (index) {
    default:
        break;
    }
}

void Form1::Command2_Click() {}

void Form1::ListView1_MouseDown(Qt::MouseButton, const QPoint &) {}

void Form1::cxym_Click() {}

void Form1::del_Click() {}

void Form1::clear_Click() {}

void Form1::sm_Click() {}

void Form1::endd_Click() {}
