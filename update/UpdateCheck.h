#pragma once

#include <QString>

#include <functional>

class Form1;

// The start-up check of the maker's version file, and the way to the maker's forum. The check
// unlocks the working buttons when the file names this version, and ends the program when it
// names another one.
class UpdateCheck
{
public:
    using ExitFunction = std::function<void(int status)>;

    explicit UpdateCheck(Form1 &form);

    // Fetches the version file and acts on it. Returns without touching the window when the
    // window was closed while the fetch waited.
    void gx();

    // Opens the forum site in the user's browser without waiting for it. When no browser can
    // be started, a message says so and gives the address.
    void OpenForum();

    // How a newer version ends the program. By default the process ends at once with the
    // given status, wherever it stands; tests put a recorder here.
    void setExitFunction(ExitFunction exit) { m_exit = std::move(exit); }

    // "http://" + update host + "/version/main.txt".
    static QString versionFileUrl();

private:
    void unlockWorkingButtons();

    Form1 &m_form;
    ExitFunction m_exit;
};
