#pragma once

#include <QString>

#include <functional>

class DomainListModel;
class Prompts;
class QFileDialog;

// The operations that build, save and trim the domain list, run on the window's own controls:
// the list, status panel 2, the two file dialogs and the window's prompts. They keep no state
// of their own, so the window makes one whenever a command needs it.
class ListCommands
{
public:
    // What the operations use of the window, and nothing more.
    struct Controls
    {
        DomainListModel &list;
        Prompts &prompts;
        // The dialog objects live as long as the window, so each offers its last file again.
        QFileDialog &openDialog;
        QFileDialog &saveDialog;
        // The 1-based position of the list's selected row, or 0 when it has none.
        std::function<int()> selectedPosition;
        // Writes the message line, status panel 2.
        std::function<void(const QString &)> showMessage;
    };

    explicit ListCommands(Controls controls) : m_controls(std::move(controls)) {}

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

    Controls m_controls;
};
