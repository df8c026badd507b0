#pragma once

#include <QString>

#include <functional>

class PageFetcher;
class Prompts;
class QUrl;
class QWidget;

// The start-up check of the maker's version file, and the way to the maker's forum. The check
// unlocks the working buttons when the file names this version, and ends the program when it
// names another one.
class UpdateCheck
{
public:
    using ExitFunction = std::function<void(int status)>;

    // What the check uses of the window, and nothing more.
    struct Controls
    {
        PageFetcher &fetcher;
        Prompts &prompts;
        // Writes the message line, status panel 2.
        std::function<void(const QString &)> showMessage;
        // Switches the buttons that change the rows (add, import, export).
        std::function<void(bool enabled)> switchRowCommands;
        // The batch-query button, unlocked after the row buttons.
        QWidget &batchCommand;
        // True once the window has been closed; after that the check touches nothing of it.
        std::function<bool()> windowGone;
    };

    // Asks the update server at updateHost (optionally with :port); the forum is at forumUrl.
    // An empty address is one that is not set.
    UpdateCheck(Controls controls, QString updateHost, QString forumUrl);

    // Fetches the version file and acts on it. Returns without touching the window when the
    // window was closed while the fetch waited.
    void gx();

    // Opens the forum site in the user's browser without waiting for it. When no browser can
    // be started, or the one started reports a failure, the message line says so and gives the
    // address; without a forum address it says that none is set.
    void OpenForum();

    // How a newer version ends the program. By default the process ends at once with the
    // given status, wherever it stands; tests put a recorder here.
    void setExitFunction(ExitFunction exit) { m_exit = std::move(exit); }

    // "http://" + update host + "/version/main.txt".
    static QString versionFileUrl(const QString &updateHost);

private:
    void unlockWorkingButtons();
    // Starts the desktop's opener of web pages and reports its failure when it ends.
    void startOpener(const QString &opener, const QUrl &url);

    Controls m_controls;
    const QString m_updateHost;
    const QString m_forumUrl;
    ExitFunction m_exit;
};
