#include "window/UpdateCheck.h"

#include "lookup/PageFetcher.h"
#include "platform/Program.h"
#include "update/VersionFile.h"
#include "window/Prompts.h"

#include <QDesktopServices>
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
    if (QDesktopServices::openUrl(QUrl(m_forumUrl)))
        return;
    m_controls.prompts.messageBox(kNoBrowser + m_forumUrl, kForumTitle.toString(),
                                  Prompts::Exclamation);
}
