#pragma once

#include <QAccessibleWidget>

// How assistive tools see a StatusBar: with the status bar role and its text panels as its
// children, first to last, as they see a QStatusBar. Without it the bar is an unnamed filler
// that a screen reader or a UI test cannot find by role.
class StatusBarAccessible : public QAccessibleWidget
{
public:
    explicit StatusBarAccessible(QWidget *bar);

    // Makes Qt use this for every StatusBar; calls after the first do nothing.
    static void install();
};
