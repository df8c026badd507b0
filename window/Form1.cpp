// The window: built from its static description, and every button and menu entry bound to its
// operation.
#include "window/Form1.h"

#include "domains/Columns.h"
#include "domains/DomainListModel.h"
#include "lookup/BatchRun.h"
#include "lookup/LookupTexts.h"
#include "lookup/PageFetcher.h"
#include "lookup/RowLookup.h"
#include "platform/Program.h"
#include "window/AddressNotices.h"
#include "window/ChineseUi.h"
#include "window/Form1Description.h"
#include "window/ListCommands.h"
#include "window/ListView.h"
#include "window/StatusBar.h"
#include "window/UpdateCheck.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QHeaderView>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

using namespace Form1Description;

namespace {
QRect pixelRect(const Control &c)
{
    return QRect(twipsToPixels(c.left), twipsToPixels(c.top), twipsToPixels(c.width),
                 twipsToPixels(c.height));
}
} // namespace

Form1::Form1(AddressSet addresses, QList<Source> sources, QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_addresses(std::move(addresses)), m_sources(std::move(sources)), m_prompts(this)
{
    setObjectName(u"Form1"_s);
    setWindowTitle(kCaption.toString());
    m_model = new DomainListModel(this);
    m_fetcher = new PageFetcher(this);
    m_batchRun = std::make_unique<BatchRun>(*m_fetcher, m_addresses.lookupHost);
    if (!m_sources.isEmpty()) {
        std::vector<BatchRun::Lane> lanes;
        for (const Source &source : m_sources)
            lanes.push_back(BatchRun::laneOf(source));
        m_batchRun->setLanes(std::move(lanes));
    }
    buildControls();
    buildMenus();
    m_updateCheck =
        std::make_unique<UpdateCheck>(UpdateCheck::Controls{
                                          *m_fetcher,
                                          m_prompts,
                                          [this](const QString &text) { say(text); },
                                          [this](bool enabled) { setRowCommandsEnabled(enabled); },
                                          *m_command2,
                                          [this] { return isClosing(); },
                                      },
                                      m_addresses.updateHost, m_addresses.forumUrl);
    // The client area below the menu bar has a fixed size, and so has the window around it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

Form1::~Form1() = default;

void Form1::buildControls()
{
    auto *client = new QWidget(this);
    client->setObjectName(u"client"_s);
    client->setFixedSize(twipsToPixels(kClientWidthTwips), twipsToPixels(kClientHeightTwips));
    setCentralWidget(client);

    std::vector<std::pair<int, QWidget *>> tabOrder;
    for (const Control &c : kControls) {
        QWidget *widget = nullptr;
        switch (c.kind) {
        case Kind::CommandButton: {
            auto *button = new QPushButton(c.caption.toString(), client);
            button->setAutoDefault(false);
            button->setDefault(false);
            button->setFocusPolicy(Qt::StrongFocus);
            if (c.index >= 0) {
                m_command1[c.index] = button;
                button->setObjectName(u"%1_%2"_s.arg(c.name).arg(c.index));
                connect(button, &QPushButton::clicked, this,
                        [this, index = c.index] { Command1_Click(index); });
            } else {
                m_command2 = button;
                button->setObjectName(c.name.toString());
                connect(button, &QPushButton::clicked, this, &Form1::Command2_Click);
            }
            widget = button;
            break;
        }
        case Kind::ListView: {
            m_listView = new ListView(client);
            m_listView->setObjectName(c.name.toString());
            m_listView->setFont(chineseListFont());
            m_listView->setModel(m_model);
            for (const ColumnEntry &column : kColumns) {
                m_listView->header()->resizeSection(static_cast<int>(column.key),
                                                    twipsToPixels(column.widthTwips));
            }
            connect(m_listView, &ListView::mouseDown, this, &Form1::ListView1_MouseDown);
            // The keyboard's way to the popup menu: the same as a right press on the row.
            connect(m_listView, &ListView::menuKeyPressed, this,
                    [this](const QPoint &pos) { ListView1_MouseDown(Qt::RightButton, pos); });
            widget = m_listView;
            break;
        }
        case Kind::StatusBar: {
            m_statusBar = new StatusBar(client);
            m_statusBar->setObjectName(c.name.toString());
            m_statusBar->setFocusPolicy(Qt::NoFocus);
            for (const Panel &panel : kPanels)
                m_statusBar->addPanel({panel.text.toString(), twipsToPixels(panel.widthTwips)});
            widget = m_statusBar;
            break;
        }
        case Kind::CommonDialog: {
            // Long-lived dialog objects, so each offers its last chosen file again.
            auto *dialog = new QFileDialog(this);
            dialog->setObjectName(c.name.toString());
            // Roomy enough that the Chinese column headers of the file list are not cut short.
            dialog->resize(760, 480);
            (c.name == u"CommonDialog1" ? m_commonDialog1 : m_commonDialog2) = dialog;
            continue;
        }
        }
        widget->setGeometry(pixelRect(c));
        widget->setEnabled(c.enabled);
        if (c.tab >= 0)
            tabOrder.emplace_back(c.tab, widget);
    }

    std::sort(tabOrder.begin(), tabOrder.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    for (size_t i = 1; i < tabOrder.size(); ++i)
        QWidget::setTabOrder(tabOrder[i - 1].second, tabOrder[i].second);
}

void Form1::buildMenus()
{
    for (const Menu &m : kMenus) {
        const QString name = m.name.toString();
        if (m.parent.isEmpty()) {
            auto *menu = new QMenu(m.caption.toString(), this);
            menu->setObjectName(name);
            m_menus.insert(name, menu);
            // A menu that is not visible never shows in the bar; it opens only as a popup.
            if (m.visible)
                menuBar()->addMenu(menu);
            continue;
        }
        QMenu *parentMenu = m_menus.value(m.parent.toString());
        QAction *entry = m.caption == u"-" ? parentMenu->addSeparator()
                                           : parentMenu->addAction(m.caption.toString());
        entry->setObjectName(name);
        entry->setVisible(m.visible);
        m_menuEntries.insert(name, entry);
    }

    const std::pair<QStringView, void (Form1::*)()> handlers[] = {
        {u"sm", &Form1::sm_Click},   {u"endd", &Form1::endd_Click},   {u"cxym", &Form1::cxym_Click},
        {u"del", &Form1::del_Click}, {u"clear", &Form1::clear_Click},
    };
    for (const auto &[name, handler] : handlers)
        connect(menuEntry(name), &QAction::triggered, this, handler);
}

QPushButton *Form1::Command1(int index) const
{
    const auto it = m_command1.find(index);
    return it == m_command1.end() ? nullptr : it->second;
}

QMenu *Form1::menuNamed(QStringView name) const
{
    return m_menus.value(name.toString());
}

QAction *Form1::menuEntry(QStringView name) const
{
    return m_menuEntries.value(name.toString());
}

void Form1::say(const QString &text)
{
    m_statusBar->setPanelText(2, text);
}

void Form1::setRowCommandsEnabled(bool enabled)
{
    for (int index : {0, 2, 3})
        m_command1.at(index)->setEnabled(enabled);
}

void Form1::closeEvent(QCloseEvent *event)
{
    m_closing = true;
    Q_EMIT closing();
    m_fetcher->abortAll();
    QMainWindow::closeEvent(event);
}

// The binding of every button and menu entry to its operation.
namespace {

constexpr QStringView kAboutText = u"本工具可帮助您快捷查询域名备案情况，域名大佬的绝佳助手！";
constexpr QStringView kAboutTitle = Program::kMakerTitle;

// A lookup holds the list and the buttons that change rows, so the row it writes stays where
// it is until the answer comes.
void setRowControlsEnabled(Form1 &form, bool enabled)
{
    form.ListView1()->setEnabled(enabled);
    form.setRowCommandsEnabled(enabled);
}

ListCommands listCommandsOf(Form1 &form)
{
    return ListCommands({
        *form.model(),
        form.prompts(),
        *form.CommonDialog1(),
        *form.CommonDialog2(),
        [&form] { return form.ListView1()->selectedPosition(); },
        [&form](const QString &text) { form.say(text); },
    });
}

RowLookup lookupFor(Form1 &form)
{
    return RowLookup(
        *form.model(), form.fetcher(), form.addresses().lookupHost,
        [&form] { return form.isClosing(); }, form.sources());
}

} // namespace

void Form1::Command1_Click(int index)
{
    switch (index) {
    case 0:
        listCommandsOf(*this).AddDomain();
        break;
    case 2:
        listCommandsOf(*this).ImportDomains();
        break;
    case 3:
        listCommandsOf(*this).ExportDomains();
        break;
    case 4:
        updateCheck().OpenForum();
        break;
    default:
        break;
    }
}

void Form1::Command2_Click()
{
    using namespace LookupTexts;
    const QString caption = m_command2->text();
    if (caption == batchRunningCaption) {
        // Clears the run's flag: it starts no row after this; the row being fetched is
        // finished.
        m_command2->setText(batchStoppingCaption.toString());
        m_batchRun->requestStop();
        return;
    }
    // An empty list, or a stop that is still winding down, starts nothing.
    if (caption != batchIdleCaption || model()->count() == 0) {
        say(nothingToQuery.toString());
        return;
    }
    // Without a lookup site no row is touched: a row left at "查询中" would look like a site
    // that did not answer.
    if (!canLookUp()) {
        say(AddressNotices::noLookupSite());
        return;
    }

    m_command2->setText(batchRunningCaption.toString());
    setRowControlsEnabled(*this, false);
    const int rowCount = model()->count();
    say(batchStarted(rowCount));

    // One row at a time, each started after what the event loop holds (a stop click, the
    // close box) has been handled. The click handler returns when the run has ended.
    QEventLoop loop;
    auto outcome = BatchRun::Outcome::Cancelled;
    connect(m_batchRun.get(), &BatchRun::rowStarting, &loop,
            [this](int position) { say(batchQuerying(model()->count(), position)); });
    connect(m_batchRun.get(), &BatchRun::rowAsked, &loop,
            [this](int position) { RowLookup::markAsked(*model(), position); });
    connect(m_batchRun.get(), &BatchRun::rowFinished, &loop,
            [this](int position, const Answer &answer) {
                RowLookup::applyAnswer(*model(), position, answer);
            });
    connect(m_batchRun.get(), &BatchRun::finished, &loop, [&](BatchRun::Outcome how) {
        outcome = how;
        loop.quit();
    });
    // The window's rows are not touched once it is closed: the row being fetched stays as it is.
    connect(this, &Form1::closing, &loop, [this] { m_batchRun->cancel(); });
    m_batchRun->setSettings({});
    // The run reads each domain as its turn comes, as the row holds it then.
    m_batchRun->start([this](int position) { return model()->cell(position, Column::ym); },
                      rowCount);
    loop.exec();
    // The loop also returns at once when the application is quitting.
    m_batchRun->cancel();
    if (isClosing())
        return;

    say((outcome == BatchRun::Outcome::Complete ? batchComplete : batchStopped).toString());
    m_command2->setText(batchIdleCaption.toString());
    setRowControlsEnabled(*this, true);
}

void Form1::ListView1_MouseDown(Qt::MouseButton button, const QPoint &globalPos)
{
    // The entries check the selection themselves, so the menu opens on an empty list too.
    if (button == Qt::RightButton)
        menuNamed(u"caozuo")->exec(globalPos);
}

void Form1::cxym_Click()
{
    const int position = m_listView->selectedPosition();
    if (position == 0 || model()->cell(position, Column::ym).isEmpty()) {
        say(LookupTexts::chooseDomain.toString());
        return;
    }
    if (!canLookUp()) {
        say(AddressNotices::noLookupSite());
        return;
    }
    // Holding the batch button as well keeps a run from starting while this row waits.
    setRowControlsEnabled(*this, false);
    m_command2->setEnabled(false);
    lookupFor(*this).QueryRow(position);
    if (isClosing())
        return;
    setRowControlsEnabled(*this, true);
    m_command2->setEnabled(true);
}

void Form1::del_Click()
{
    listCommandsOf(*this).deleteSelected();
}

void Form1::clear_Click()
{
    listCommandsOf(*this).clearList();
}

void Form1::sm_Click()
{
    prompts().messageBox(kAboutText.toString(), kAboutTitle.toString(), Prompts::Information);
}

void Form1::endd_Click()
{
    // Closing the one window ends the program; a fetch that waits is ended with it.
    close();
}
