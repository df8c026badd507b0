#pragma once

#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <vector>

class QLabel;

// A status bar of plain text panels addressed by 1-based index, as the list operations use it.
//
// A panel's text may change thousands of times a second (a batch run reports every row it
// starts). Showing each change would cost a layout and a paint every time, more than the
// lookup itself, so the panels show a change at once after a quiet spell and otherwise the
// latest text once per frame. panelText() and panelTextChanged() follow every change.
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

    // How long the panels wait before showing a further change, in milliseconds.
    static constexpr int kRefreshIntervalMs = 20;

Q_SIGNALS:
    void panelTextChanged(int index, const QString &text);

protected:
    // A panel whose text is cut off shows the whole of it as a tooltip.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showLatestTexts();

    std::vector<QLabel *> m_panels;
    // The latest text of each panel, shown or not yet.
    QStringList m_texts;
    // Running while a change shown at once holds back the next ones.
    QTimer m_refresh;
};
