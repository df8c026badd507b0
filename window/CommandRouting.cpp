// The binding of every button and menu entry to its operation.
#include "window/Form1.h"

#include "domains/DomainListModel.h"
#include "lookup/BatchRun.h"
#include "lookup/LookupTexts.h"
#include "lookup/RowLookup.h"
#include "platform/Program.h"
#include "window/AddressNotices.h"
#include "window/ListCommands.h"
#include "window/ListView.h"
#include "window/UpdateCheck.h"

#include <QEventLoop>
#include <QMenu>
#include <QPushButton>

using namespace Qt::StringLiterals;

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
    return RowLookup(*form.model(), form.fetcher(), form.addresses().lookupHost,
                     [&form] { return form.isClosing(); });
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
    if (addresses().lookupHost.isEmpty()) {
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
    connect(m_batchRun.get(), &BatchRun::finished, &loop, [&](BatchRun::Outcome how) {
        outcome = how;
        loop.quit();
    });
    // The window's rows are not touched once it is closed: the row being fetched stays as it is.
    connect(this, &Form1::closing, &loop, [this] { m_batchRun->cancel(); });
    m_batchRun->setSettings({});
    m_batchRun->start(1, rowCount);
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
    if (addresses().lookupHost.isEmpty()) {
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
