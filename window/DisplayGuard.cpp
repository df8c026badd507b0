#include "window/DisplayGuard.h"

#include "platform/Program.h"

#include <QByteArray>
#include <QList>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

struct HeldMessage
{
    QtMsgType type;
    QByteArray category;
    QByteArray file;
    QByteArray function;
    int line;
    QString text;
};

QtMessageHandler g_previous = nullptr;
QList<HeldMessage> *g_held = nullptr;

void holdOrEnd(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // A platform that cannot start is Qt's one fatal message while the application object is
    // made; everything it said before is about the same failure.
    if (type == QtFatalMsg)
        DisplayGuard::endWithoutDisplay();
    g_held->append({type, QByteArray(context.category), QByteArray(context.file),
                    QByteArray(context.function), context.line, text});
}

} // namespace

namespace DisplayGuard {

QString noDisplayLine()
{
    return Program::kName % u"：没有可用的图形显示，无法打开窗口。不开窗口查询域名请用 "_s %
           Program::kCliName % u" 文件，或 "_s % Program::kName % u" --batch 文件。"_s;
}

bool nothingNamesADisplay(const QProcessEnvironment &environment, const QStringList &arguments)
{
    for (const char *variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        if (!environment.value(QString::fromLatin1(variable)).isEmpty())
            return false;
    }
    // Qt's own options, with one dash or two, alone or with "=".
    for (const QString &argument : arguments.mid(1)) {
        QString name = argument;
        while (name.startsWith(u'-'))
            name.remove(0, 1);
        name = name.section(u'=', 0, 0);
        if (argument.startsWith(u'-') && (name == u"platform" || name == u"display"))
            return false;
    }
    return true;
}

void endWithoutDisplay()
{
    const QByteArray line = noDisplayLine().toLocal8Bit() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(nullptr);
    // Nothing has been opened that needs closing; the half-made application object is left.
    ::_exit(exitCode(kNoDisplayStatus));
}

PlatformStart::PlatformStart()
{
    g_held = new QList<HeldMessage>;
    g_previous = qInstallMessageHandler(holdOrEnd);
}

PlatformStart::~PlatformStart()
{
    qInstallMessageHandler(g_previous);
    const QList<HeldMessage> held = std::move(*g_held);
    delete g_held;
    g_held = nullptr;
    for (const HeldMessage &message : held) {
        const QMessageLogContext context(message.file.constData(), message.line,
                                         message.function.constData(),
                                         message.category.constData());
        qt_message_output(message.type, context, message.text);
    }
}

} // namespace DisplayGuard
