#pragma once

class ListView;

// Locks the column widths of the list against the user: no divider of its header can be
// dragged, and a double-click on a divider fits nothing. Clicks on the captions and
// everything else about the list stay as they were. Widths set by the program still apply.
void InstallHeaderLock(ListView &listView);
