#include "window/ListCommands.h"

#include "domains/CheckDomain.h"
#include "domains/DomainListModel.h"
#include "domains/ExportWriter.h"
#include "domains/ImportIntoList.h"
#include "domains/ListTexts.h"
#include "platform/FileAccess.h"
#include "window/Prompts.h"

#include <QFileDialog>
#include <QFileInfo>

using namespace Qt::StringLiterals;
using namespace ListTexts;

void ListCommands::say(const QString &text)
{
    m_controls.showMessage(text);
}

void ListCommands::configureFileDialog(QFileDialog &dialog, bool saving)
{
    const QString lastChosen = dialog.selectedFiles().value(0);
    dialog.setWindowTitle((saving ? kExportTitle : kImportTitle).toString());
    // The dialog shows each choice's label and lists the names that the patterns in its last
    // parentheses match. "所有文件(*.*)" lists every file, names without a dot included, as it
    // does on the system the label comes from; "*.*" itself would match only names with a dot.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    const QStringList filters = {kTextFiles + u" (*.txt)"_s, kAllFiles + u" (*)"_s};
    if (dialog.nameFilters() != filters)
        dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.constFirst());
    dialog.setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(saving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The export appends and never replaces, so there is nothing to ask about an existing file;
    // a name typed without an extension is used as typed.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, saving);
    dialog.setDefaultSuffix(QString());
    // Changing the filter may clear the name field; the last chosen file is offered again.
    if (!lastChosen.isEmpty() && !QFileInfo(lastChosen).isDir())
        dialog.selectFile(lastChosen);
}

void ListCommands::AddDomain()
{
    const std::optional<QString> answer =
        m_controls.prompts.inputBox(kAddPrompt.toString(), kAddTitle.toString());
    if (!answer) {
        say(kAddCancelled.toString());
        return;
    }
    if (answer->isEmpty()) {
        say(kAddEmpty.toString());
        return;
    }
    if (!CheckDomain(*answer)) {
        say(kAddRejected.toString());
        return;
    }
    m_controls.list.AppendRow(*answer);
    say(kAddDone.toString());
}

void ListCommands::ImportDomains()
{
    QFileDialog &dialog = m_controls.openDialog;
    configureFileDialog(dialog, false);
    const std::optional<QString> path = m_controls.prompts.openFile(dialog);
    if (!path)
        return;

    DomainListModel &model = m_controls.list;
    const QString error = importInto(model, *path);
    if (!error.isEmpty()) {
        say(error);
        return;
    }
    say(kImportDoneBefore % QString::number(model.count()) % kImportDoneAfter);
}

void ListCommands::ExportDomains()
{
    const DomainListModel &model = m_controls.list;
    if (model.count() == 0) {
        say(kExportNothing.toString());
        return;
    }
    QFileDialog &dialog = m_controls.saveDialog;
    configureFileDialog(dialog, true);
    const std::optional<QString> path = m_controls.prompts.saveFile(dialog);
    if (!path)
        return;

    const QString error = appendExport(model, *path);
    if (!error.isEmpty()) {
        say(error);
        return;
    }
    say(kExportDone % FileAccess::displayPath(*path));
}

void ListCommands::deleteSelected()
{
    DomainListModel &model = m_controls.list;
    const int position = m_controls.selectedPosition();
    const QString domain = position > 0 ? model.cell(position, Column::ym) : QString();
    if (domain.isEmpty()) {
        say(kDeleteNoSelection.toString());
        return;
    }
    say(domain % kDeleteDone);
    // The numbers follow the positions, so the rows after it renumber themselves.
    model.removeRowAt(position);
}

void ListCommands::clearList()
{
    const QMessageBox::StandardButton answer = m_controls.prompts.messageBox(
        kClearQuestion.toString(), kClearTitle.toString(), Prompts::InformationYesNo);
    if (answer != QMessageBox::Yes)
        return;
    m_controls.list.clear();
    say(kClearDone.toString());
}
