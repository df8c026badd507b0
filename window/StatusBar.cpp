#include "window/StatusBar.h"

#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QToolTip>

using namespace Qt::StringLiterals;

namespace {

// How assistive tools see a StatusBar: with the status bar role and its text panels as its
// children, first to last, as they see a QStatusBar. Without it the bar is an unnamed filler
// that a screen reader or a UI test cannot find by role.
QAccessibleInterface *statusBarInterface(const QString &className, QObject *object)
{
    if (className != QLatin1String(StatusBar::staticMetaObject.className()))
        return nullptr;
    auto *bar = qobject_cast<StatusBar *>(object);
    return bar ? new QAccessibleWidget(bar, QAccessible::StatusBar) : nullptr;
}

// Makes Qt use it for every StatusBar, once.
void installStatusBarInterface()
{
    static const bool installed = [] {
        QAccessible::installFactory(statusBarInterface);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

StatusBar::StatusBar(QWidget *parent) : QWidget(parent)
{
    installStatusBarInterface();
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 3, 2, 3);
    layout->setSpacing(0);
    layout->addStretch(1);
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(kRefreshIntervalMs);
    connect(&m_refresh, &QTimer::timeout, this, &StatusBar::showLatestTexts);
}

void StatusBar::addPanel(const Panel &panel)
{
    auto *label = new QLabel(panel.text, this);
    label->setObjectName(u"panel%1"_s.arg(m_panels.size() + 1));
    label->setFrameShape(QFrame::StyledPanel);
    label->setFrameShadow(QFrame::Sunken);
    label->setTextFormat(Qt::PlainText);
    label->setFixedWidth(panel.width);
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    label->installEventFilter(this);
    auto *box = static_cast<QHBoxLayout *>(layout());
    box->insertWidget(box->count() - 1, label);
    m_panels.push_back(label);
    m_texts.append(panel.text);
}

QLabel *StatusBar::panel(int index) const
{
    if (index < 1 || index > panelCount())
        return nullptr;
    return m_panels[index - 1];
}

QString StatusBar::panelText(int index) const
{
    return panel(index) ? m_texts.at(index - 1) : QString();
}

void StatusBar::setPanelText(int index, const QString &text)
{
    QLabel *label = panel(index);
    if (!label)
        return;
    m_texts[index - 1] = text;
    if (!m_refresh.isActive()) {
        label->setText(text);
        m_refresh.start();
    }
    Q_EMIT panelTextChanged(index, text);
}

bool StatusBar::eventFilter(QObject *watched, QEvent *event)
{
    auto *label = qobject_cast<QLabel *>(watched);
    if (event->type() != QEvent::ToolTip || !label)
        return QWidget::eventFilter(watched, event);
    const int room = label->contentsRect().width() - 2 * label->margin() - 2 * label->indent();
    if (label->fontMetrics().horizontalAdvance(label->text()) > room)
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), label->text(), label);
    else
        QToolTip::hideText();
    return true;
}

void StatusBar::showLatestTexts()
{
    bool shown = false;
    for (int i = 0; i < panelCount(); ++i) {
        if (m_panels[i]->text() != m_texts.at(i)) {
            m_panels[i]->setText(m_texts.at(i));
            shown = true;
        }
    }
    // Changes keep coming: hold the next ones back for another frame.
    if (shown)
        m_refresh.start();
}
