#pragma once

#include <QMessageBox>
#include <QString>

#include <deque>
#include <optional>
#include <vector>

class QFileDialog;
class QWidget;

// The program's modal questions: message boxes by style value, the text-input box and the file
// dialogs. Each shows the real dialog unless a test has queued the answer beforehand; every
// question asked is recorded so that a test can read what the user would have seen.
class Prompts
{
public:
    // Message-box style values: icon plus buttons.
    enum Style {
        Exclamation = 48,      // warning icon, OK
        Information = 64,      // information icon, OK
        InformationYesNo = 68, // information icon, Yes and No, Yes the default
    };

    struct Asked
    {
        enum Kind { Message, Input, OpenFile, SaveFile } kind;
        QString text;
        QString title;
        int style = 0;
    };

    explicit Prompts(QWidget *parent) : m_parent(parent) {}

    QMessageBox::StandardButton messageBox(const QString &text, const QString &title, int style);
    // The typed text, or nothing when the user cancelled.
    std::optional<QString> inputBox(const QString &prompt, const QString &title);
    // The chosen path, or nothing when the user cancelled. The dialog is the caller's own
    // long-lived object, so it remembers the last choice.
    std::optional<QString> openFile(QFileDialog &dialog);
    std::optional<QString> saveFile(QFileDialog &dialog);

    // Answers for tests, taken in order, one per question of the same kind. With scripted on,
    // a question without a queued answer is a test fault and aborts instead of blocking.
    void setScripted(bool scripted) { m_scripted = scripted; }
    void queueMessageAnswer(QMessageBox::StandardButton answer) { m_messages.push_back(answer); }
    void queueInput(std::optional<QString> answer) { m_inputs.push_back(std::move(answer)); }
    void queueFile(std::optional<QString> answer) { m_files.push_back(std::move(answer)); }
    const std::vector<Asked> &asked() const { return m_asked; }

private:
    std::optional<QString> runFileDialog(QFileDialog &dialog, Asked::Kind kind);
    template<class Queue> bool takeScripted(Queue &queue, typename Queue::value_type &answer);

    QWidget *m_parent;
    bool m_scripted = false;
    std::deque<QMessageBox::StandardButton> m_messages;
    std::deque<std::optional<QString>> m_inputs;
    std::deque<std::optional<QString>> m_files;
    std::vector<Asked> m_asked;
};
