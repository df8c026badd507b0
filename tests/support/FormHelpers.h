#pragma once

#include "ListHelpers.h"
#include "domains/DomainListModel.h"
#include "window/Form1.h"
#include "window/ListView.h"

#include <QPushButton>
#include <QStringList>

// The addresses of a window that talks to the one server a test started, and to nothing else.
inline AddressSet lookupSiteAt(const QString &host)
{
    AddressSet addresses;
    addresses.lookupHost = host;
    return addresses;
}

inline AddressSet updateServerAt(const QString &host, const QString &forumUrl = {})
{
    AddressSet addresses;
    addresses.updateHost = host;
    addresses.forumUrl = forumUrl;
    return addresses;
}

inline AddressSet forumAt(const QString &url)
{
    return updateServerAt({}, url);
}

// What the update check leaves behind when it confirms the version: the four buttons usable.
inline void unlockCommands(Form1 &form)
{
    for (int index : {0, 2, 3})
        form.Command1(index)->setEnabled(true);
    form.Command2()->setEnabled(true);
}

// A window as most tests want it: its questions answered by the test, its four working buttons
// usable, and shown (the caller waits until it is exposed).
inline void showScripted(Form1 &form)
{
    form.prompts().setScripted(true);
    unlockCommands(form);
    form.show();
}

// The enabled state of the list and the five buttons, in a fixed order: ListView1, Command1 0,
// 2, 3, Command2, Command1 4.
inline QList<bool> controlStates(const Form1 &form)
{
    return {form.ListView1()->isEnabled(), form.Command1(0)->isEnabled(),
            form.Command1(2)->isEnabled(), form.Command1(3)->isEnabled(),
            form.Command2()->isEnabled(),  form.Command1(4)->isEnabled()};
}

// One column of the list, top to bottom.
inline QStringList columnTexts(const Form1 &form, Column column)
{
    return columnTexts(*form.model(), column);
}
