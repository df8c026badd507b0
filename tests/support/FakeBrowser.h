#pragma once

#include <QString>
#include <QTemporaryDir>

// The user's browser for tests: an xdg-open script in a folder of its own that notes every
// address it is asked to open. Put path() first on PATH (alone, so no real browser is found).
class FakeBrowser
{
public:
    FakeBrowser();

    QString path() const { return m_dir.path(); }
    // Writes the script (again), and forgets the addresses opened so far. The script notes the
    // address and ends with exitStatus: not 0 is a browser that could not show the page.
    bool install(int exitStatus = 0);
    // Takes the script away, as on a system without a browser.
    bool uninstall();
    // The addresses opened so far, one a line.
    QString opened() const;

private:
    QTemporaryDir m_dir;
};
