/*
 * Lays out fixed-width text labels in a row, left-aligned by a trailing stretch. Each added panel
 * is inserted just before that stretch, so panels keep the order they were added in. Indices are
 * 1-based over m_panels; an index outside 1 to panelCount gives nullptr, empty text or no change,
 * and panelTextChanged is emitted only after a real change of a panel's text.
 */
#include "platform/StatusBar.h"

#include <QHBoxLayout>
#include <QLabel>

using namespace Qt::StringLiterals;

StatusBar::StatusBar(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 3, 2, 3);
    layout->setSpacing(0);
    // This stretch stays last; addPanel counts on it being the final layout item.
    layout->addStretch(1);
}

void StatusBar::addPanel(const Panel &panel)
{
    auto *label = new QLabel(panel.text, this);
    // Object names follow the 1-based index: the first panel is panel1, the second panel2.
    label->setObjectName(u"panel%1"_s.arg(m_panels.size() + 1));
    label->setFrameShape(QFrame::StyledPanel);
    label->setFrameShadow(QFrame::Sunken);
    label->setTextFormat(Qt::PlainText);
    label->setFixedWidth(panel.width);
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto *box = static_cast<QHBoxLayout *>(layout());
    // count() - 1 is the stretch's position, so the new label lands just before it.
    box->insertWidget(box->count() - 1, label);
    m_panels.push_back(label);
}

QLabel *StatusBar::panel(int index) const
{
    if (index < 1 || index > panelCount())
        return nullptr;
    return m_panels[index - 1];
}

QString StatusBar::panelText(int index) const
{
    const QLabel *label = panel(index);
    return label ? label->text() : QString();
}

void StatusBar::setPanelText(int index, const QString &text)
{
    QLabel *label = panel(index);
    if (!label)
        return;
    label->setText(text);
    Q_EMIT panelTextChanged(index, text);
}
