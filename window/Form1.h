#pragma once

#include "lookup/Source.h"
#include "platform/Addresses.h"
#include "window/Prompts.h"

#include <QHash>
#include <QMainWindow>

#include <map>
#include <memory>

class BatchRun;
class DomainListModel;
class PageFetcher;
class ListView;
class QAction;
class QFileDialog;
class QMenu;
class QPushButton;
class StatusBar;
class UpdateCheck;

// The program's one window, built from its static description. Controls and menu entries
// keep the names of the description; the event procedures are named after them.
class Form1 : public QMainWindow
{
    Q_OBJECT

public:
    // Talks to the lookup site, the update server and the forum at addresses; asks the sources
    // in turn when any are given, else the lookup site's page.
    explicit Form1(AddressSet addresses = {}, QList<Source> sources = {},
                   QWidget *parent = nullptr);
    ~Form1() override;

    ListView *ListView1() const { return m_listView; }
    // The button of the Command1 array with this index, or nullptr when the array has none.
    QPushButton *Command1(int index) const;
    QPushButton *Command2() const { return m_command2; }
    StatusBar *s1() const { return m_statusBar; }
    QFileDialog *CommonDialog1() const { return m_commonDialog1; }
    QFileDialog *CommonDialog2() const { return m_commonDialog2; }
    // "menu" or "caozuo".
    QMenu *menuNamed(QStringView name) const;
    // A menu entry by its name ("sm", "endd", "cxym", "del", "clear", the separators too).
    QAction *menuEntry(QStringView name) const;

    const AddressSet &addresses() const { return m_addresses; }
    const QList<Source> &sources() const { return m_sources; }
    // Whether anything can be asked: a source, or a lookup site.
    bool canLookUp() const { return !m_sources.isEmpty() || !m_addresses.lookupHost.isEmpty(); }
    DomainListModel *model() const { return m_model; }
    Prompts &prompts() { return m_prompts; }
    // The window's HTTP client; closing the window ends every fetch that waits.
    PageFetcher &fetcher() const { return *m_fetcher; }
    // The start-up update check (gx) and the way to the forum (OpenForum).
    UpdateCheck &updateCheck() const { return *m_updateCheck; }

    // Writes the program's message line, panel 2 of s1.
    void say(const QString &text);
    // The buttons that change the rows: Command1 0, 2 and 3, in that order.
    void setRowCommandsEnabled(bool enabled);

    // True once the window has been closed; operations that resume after a network wait
    // check it before they touch any control.
    bool isClosing() const { return m_closing; }

    // The start-up: dress the window, lock the list's column widths, show the version, show
    // the window, then run the update check, which may end the program.
    void Form_Load();

    // Event procedures.
    void Command1_Click(int index);
    void Command2_Click();
    void ListView1_MouseDown(Qt::MouseButton button, const QPoint &globalPos);
    void cxym_Click();
    void del_Click();
    void clear_Click();
    void sm_Click();
    void endd_Click();

Q_SIGNALS:
    // Emitted when the window closes, before anything else reacts to it.
    void closing();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void buildMenus();

    const AddressSet m_addresses;
    const QList<Source> m_sources;
    DomainListModel *m_model = nullptr;
    PageFetcher *m_fetcher = nullptr;
    std::unique_ptr<UpdateCheck> m_updateCheck;
    // The batch run of Command2, asking one row at a time. Its state is the run flag: running
    // until a stop request, which lets no further row start. Ends before the fetcher does.
    std::unique_ptr<BatchRun> m_batchRun;
    ListView *m_listView = nullptr;
    QPushButton *m_command2 = nullptr;
    std::map<int, QPushButton *> m_command1;
    StatusBar *m_statusBar = nullptr;
    QFileDialog *m_commonDialog1 = nullptr;
    QFileDialog *m_commonDialog2 = nullptr;
    QHash<QString, QMenu *> m_menus;
    QHash<QString, QAction *> m_menuEntries;
    Prompts m_prompts;
    bool m_closing = false;
};
