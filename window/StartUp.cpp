// The window's load procedure: everything the program does once at start.
#include "platform/SkinFile.h"
#include "platform/VersionText.h"
#include "window/Form1.h"
#include "window/HeaderLock.h"
#include "window/ListView.h"
#include "window/Skin.h"
#include "window/StatusBar.h"
#include "window/UpdateCheck.h"

#include <QCoreApplication>
#include <QIcon>
#include <QScreen>

using namespace Qt::StringLiterals;

void Form1::Form_Load()
{
    setWindowIcon(QIcon());
    // Without the skin file the program runs in the system's own look.
    SkinH_AttachEx(findSkinFile(QCoreApplication::applicationDirPath()), QString());
    InstallHeaderLock(*ListView1());
    ListView1()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    s1()->setPanelText(3, GetVersionText());

    // Centred on the screen the first time it shows. The frame's size is known only once the
    // window is on screen, so the centring is set straight after the show.
    const auto centre = [this] {
        QRect frame = frameGeometry();
        frame.moveCenter(screen()->availableGeometry().center());
        move(frame.topLeft());
    };
    adjustSize();
    centre();
    show();
    centre();

    updateCheck().gx();

    // Closed while the check waited: start-up runs before the main event loop, which would
    // otherwise go on with no window. Let it end as soon as it starts.
    if (isClosing())
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}
