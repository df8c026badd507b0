#include "window/HeaderLock.h"

#include "window/ListView.h"
#include <QHeaderView>

void InstallHeaderLock(ListView &listView)
{
    // A fixed section offers no divider to grab: the header neither starts a drag-resize on
    // it nor fits the column to its contents on a double-click there.
    listView.header()->setSectionResizeMode(QHeaderView::Fixed);
}
