/*
 * Asks the user through modal dialogs: message boxes, a text input and file dialogs. Each question
 * is first recorded in m_asked with its kind, text, title and style. It is then answered from that
 * kind's queue of scripted answers when one waits, and only otherwise is a real dialog shown. In
 * scripted mode an unanswered question ends the program.
 */
#include "window/Prompts.h"

#include "window/CompletionLists.h"

#include <QFileDialog>
#include <QInputDialog>

// Hands out the oldest queued answer, so answers are used in the order they were queued; false
// means a real dialog must ask.
template<class Queue> bool Prompts::takeScripted(Queue &queue, typename Queue::value_type &answer)
{
    if (queue.empty()) {
        if (m_scripted)
            qFatal("Prompts: a question was asked that the test did not answer");
        return false;
    }
    answer = std::move(queue.front());
    queue.pop_front();
    return true;
}

QMessageBox::StandardButton Prompts::messageBox(const QString &text, const QString &title,
                                                int style)
{
    m_asked.push_back({Asked::Message, text, title, style});
    QMessageBox::StandardButton answer = QMessageBox::NoButton;
    if (takeScripted(m_messages, answer))
        return answer;

    QMessageBox box(m_parent);
    box.setWindowTitle(title);
    box.setText(text);
    box.setTextFormat(Qt::PlainText);
    switch (style) {
    case Exclamation:
        box.setIcon(QMessageBox::Warning);
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case InformationYesNo:
        box.setIcon(QMessageBox::Information);
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        // Yes is the default button, so Enter confirms; clearList empties the list only on Yes.
        box.setDefaultButton(QMessageBox::Yes);
        break;
    case Information:
    default:
        box.setIcon(QMessageBox::Information);
        box.setStandardButtons(QMessageBox::Ok);
        break;
    }
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

std::optional<QString> Prompts::inputBox(const QString &prompt, const QString &title)
{
    m_asked.push_back({Asked::Input, prompt, title, 0});
    std::optional<QString> answer;
    if (takeScripted(m_inputs, answer))
        return answer;

    bool ok = false;
    const QString text =
        QInputDialog::getText(m_parent, title, prompt, QLineEdit::Normal, QString(), &ok);
    // Cancel gives nullopt, which AddDomain reports apart from an accepted empty text.
    if (!ok)
        return std::nullopt;
    return text;
}

std::optional<QString> Prompts::openFile(QFileDialog &dialog)
{
    return runFileDialog(dialog, Asked::OpenFile);
}

std::optional<QString> Prompts::saveFile(QFileDialog &dialog)
{
    return runFileDialog(dialog, Asked::SaveFile);
}

std::optional<QString> Prompts::runFileDialog(QFileDialog &dialog, Asked::Kind kind)
{
    m_asked.push_back({kind, QString(), dialog.windowTitle(), 0});
    std::optional<QString> answer;
    if (takeScripted(m_files, answer)) {
        // The scripted file is also selected in the dialog, so configureFileDialog offers it again
        // next time, as after a real choice.
        if (answer)
            dialog.selectFile(*answer);
        return answer;
    }

    CompletionLists::attachTo(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}
