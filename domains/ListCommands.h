#pragma once

#include <QString>

class Form1;
class QFileDialog;

// The operations that build, save and trim the domain list, run on the window's own controls:
// the list, status panel 2, the two file dialogs and the window's prompts. They keep no state
// of their own, so the window makes one whenever a command needs it.
class ListCommands
{
public:
    explicit ListCommands(Form1 &form) : m_form(form) {}

    void AddDomain();
    void ImportDomains();
    void ExportDomains();
    void deleteSelected();
    void clearList();

    // Sets up a file dialog of the list operations: its title, the two filter choices with the
    // first one chosen, and no default suffix. The last chosen file stays selected.
    static void configureFileDialog(QFileDialog &dialog, bool saving);

private:
    void say(const QString &text);

    Form1 &m_form;
};
