#include "window/UpdateCheck.h"

#include "lookup/PageFetcher.h"
#include "platform/Program.h"
#include "update/VersionFile.h"
#include "window/AddressNotices.h"
#include "window/Prompts.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

constexpr QStringView kUpdateTitle = u"Korvane系列软件";
constexpr QStringView kCheckFailed = u"检测更新失败!请您稍后再试,暂时使用原版";
constexpr QStringView kNoticeBefore = u"发现最新版本![";
constexpr QStringView kNoticeAfter = u"]\r\n \r\n确定后自动打开官方论坛!";
constexpr QStringView kWelcome = u"欢迎使用Korvane系列软件";
constexpr QStringView kCheckFailedStatus = u"检测更新失败，继续使用当前版本..";

constexpr QStringView kForumTitle = Program::kMakerTitle;
constexpr QStringView kNoBrowser = u"无法启动浏览器打开官方论坛，请手动访问：\r\n";

void endProcessNow(int status)
{
    // The newer-version outcome ends the program on the spot, also before the main event loop
    // runs; nothing is saved, so nothing needs to unwind.
    std::fflush(nullptr);
    std::_Exit(status);
}

} // namespace

UpdateCheck::UpdateCheck(Controls controls, QString updateHost, QString forumUrl)
    : m_controls(std::move(controls)), m_updateHost(std::move(updateHost)),
      m_forumUrl(std::move(forumUrl)), m_exit(endProcessNow)
{
}

QString UpdateCheck::versionFileUrl(const QString &updateHost)
{
    return u"http://"_s + updateHost + u"/version/main.txt"_s;
}

void UpdateCheck::gx()
{
    // A build without an update server asks nobody, and the program is usable at once.
    if (m_updateHost.isEmpty()) {
        unlockWorkingButtons();
        m_controls.showMessage(AddressNotices::noUpdateServer());
        return;
    }
    const QString body = m_controls.fetcher.GetBody(versionFileUrl(m_updateHost));
    if (m_controls.windowGone())
        return;

    const VersionFile::Verdict verdict = VersionFile::judge(body);
    Prompts &prompts = m_controls.prompts;
    switch (verdict.kind) {
    case VersionFile::Verdict::Current:
        unlockWorkingButtons();
        m_controls.showMessage(kWelcome.toString());
        return;
    case VersionFile::Verdict::Failed:
        // Without the update server the program stays usable with the version at hand.
        prompts.messageBox(kCheckFailed.toString(), kUpdateTitle.toString(), Prompts::Exclamation);
        if (m_controls.windowGone())
            return;
        unlockWorkingButtons();
        m_controls.showMessage(kCheckFailedStatus.toString());
        return;
    case VersionFile::Verdict::Newer:
        prompts.messageBox(kNoticeBefore + verdict.version + kNoticeAfter, kUpdateTitle.toString(),
                           Prompts::Information);
        OpenForum();
        m_exit(0);
        return;
    }
}

void UpdateCheck::unlockWorkingButtons()
{
    m_controls.switchRowCommands(true);
    m_controls.batchCommand.setEnabled(true);
}

void UpdateCheck::OpenForum()
{
    if (m_forumUrl.isEmpty()) {
        m_controls.showMessage(AddressNotices::noForum());
        return;
    }
    const QUrl url(m_forumUrl);
    // xdg-open is what Qt itself starts for a web address on this desktop, but Qt starts it
    // detached and so never learns that it failed. Started here, its exit status tells.
    const QString opener = QStandardPaths::findExecutable(u"xdg-open"_s);
    if (!opener.isEmpty()) {
        startOpener(opener, url);
        return;
    }
    if (QDesktopServices::openUrl(url))
        return;
    m_controls.showMessage(AddressNotices::noBrowser(m_forumUrl));
    m_controls.prompts.messageBox(kNoBrowser + m_forumUrl, kForumTitle.toString(),
                                  Prompts::Exclamation);
}

void UpdateCheck::startOpener(const QString &opener, const QUrl &url)
{
    // Owned by the application rather than the window: the browser may still be starting when
    // the window closes, and the newer-version outcome ends the program right after this.
    auto *process = new QProcess(QCoreApplication::instance());
    process->setProgram(opener);
    process->setArguments({url.toString(QUrl::FullyEncoded)});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    // The answer goes to the window only while it is there.
    QWidget *window = &m_controls.batchCommand;
    const QString address = m_forumUrl;
    QObject::connect(process, &QProcess::finished, window,
                     [this, address](int exitCode, QProcess::ExitStatus status) {
                         if (m_controls.windowGone())
                             return;
                         if (status != QProcess::NormalExit || exitCode != 0)
                             m_controls.showMessage(AddressNotices::browserFailed(address));
                     });
    QObject::connect(process, &QProcess::errorOccurred, window,
                     [this, process, address](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart)
                             return;
                         process->deleteLater();
                         if (!m_controls.windowGone())
                             m_controls.showMessage(AddressNotices::noBrowser(address));
                     });
    process->start();
}
