#pragma once

#include <QWidget>

#include <vector>

class QLabel;

// A status bar of plain text panels addressed by 1-based index, as the list operations use it.
class StatusBar : public QWidget
{
    Q_OBJECT

public:
    struct Panel
    {
        QString text;
        int width; // pixels
    };

    explicit StatusBar(QWidget *parent = nullptr);

    void addPanel(const Panel &panel);
    int panelCount() const { return static_cast<int>(m_panels.size()); }

    QString panelText(int index) const;
    void setPanelText(int index, const QString &text);
    QLabel *panel(int index) const;

Q_SIGNALS:
    void panelTextChanged(int index, const QString &text);

private:
    std::vector<QLabel *> m_panels;
};
