#pragma once

#include "platform/ExitStatus.h"

#include <QProcessEnvironment>
#include <QStringList>

// The window needs a graphical display. Without one, Qt itself would abort with an English
// message and a core file; the program instead says so in Chinese and ends with the status of
// a usage error.
namespace DisplayGuard {

// The exit status when no window can be shown: the same as a usage error.
inline constexpr ExitStatus kNoDisplayStatus = ExitStatus::UsageError;

// The line written to standard error, without its line end.
QString noDisplayLine();

// True when nothing names a display or a platform to draw on: no DISPLAY, no WAYLAND_DISPLAY,
// no QT_QPA_PLATFORM and no -platform or -display among the arguments.
bool nothingNamesADisplay(const QProcessEnvironment &environment, const QStringList &arguments);

// While one lives (around the construction of the application object), a graphics platform
// that cannot start ends the program with the line and kNoDisplayStatus. Qt's own messages
// about the platform are held meanwhile and passed on only when it did start.
class PlatformStart
{
public:
    PlatformStart();
    ~PlatformStart();
    PlatformStart(const PlatformStart &) = delete;
    PlatformStart &operator=(const PlatformStart &) = delete;
};

// Writes the line and ends the process with kNoDisplayStatus.
[[noreturn]] void endWithoutDisplay();

} // namespace DisplayGuard
