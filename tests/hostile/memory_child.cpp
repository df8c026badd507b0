// The real window doing one import or export under a small address-space limit, as a process
// of its own so that the limit binds nothing else; run by tst_memorylimits:
//   memory_child import FILE ROOM_MB        imports FILE into a list holding one row
//   memory_child export FILE OUT ROOM_MB    imports FILE first, then exports the list to OUT
// ROOM_MB is the room left above what the process takes when the limit is set. Prints panel 2
// and the row count on two lines of UTF-8 and exits with 0: an end by running out of memory
// shows as a crash instead.
#include "FormHelpers.h"

#include "domains/DomainListModel.h"
#include "platform/SystemMemory.h"
#include "window/Form1.h"
#include "window/StatusBar.h"

#include <QApplication>
#include <QFile>

#include <cstdio>

#include <sys/resource.h>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool exporting = args.value(1) == QLatin1String("export");
    if (args.size() != (exporting ? 5 : 4))
        return 2;

    Form1 form;
    showScripted(form);
    form.model()->AppendRow(u"before.com");
    if (exporting) {
        form.prompts().queueFile(args.at(2));
        form.Command1_Click(2);
    }
    QCoreApplication::processEvents();

    const qint64 inUse =
        SystemMemory::procFileBytes("/proc/self/status", "VmSize:"); // the address space in use
    if (inUse < 0)
        return 3;
    const rlim_t limit = rlim_t(inUse) + rlim_t(args.last().toLongLong()) * 1024 * 1024;
    const rlimit memory{limit, limit};
    if (setrlimit(RLIMIT_AS, &memory) != 0)
        return 4;

    form.prompts().queueFile(args.at(exporting ? 3 : 2));
    form.Command1_Click(exporting ? 3 : 2);
    QCoreApplication::processEvents();

    std::printf("%s\n%d\n", form.s1()->panelText(2).toUtf8().constData(), form.model()->count());
    return 0;
}
