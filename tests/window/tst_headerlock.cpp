/*
 * Checks that InstallHeaderLock keeps the list header's column widths fixed against drags and
 * double-clicks on dividers, while clicks on captions still reach the header. Each test runs with
 * and without the lock; the run without it proves the synthetic gestures really resize or ask for
 * a fit. init gives each run a fresh Form1, and prepare installs the lock, if wanted, before
 * showing the form. Mouse events go straight to the header's viewport through sendEvent, so no
 * real pointer is involved.
 */
#include "window/Form1.h"
#include "window/HeaderLock.h"
#include "window/ListView.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

namespace {

void sendMouse(QWidget *target, QEvent::Type type, QPoint pos, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    // The global position is derived from the local one, so the event's local and global points
    // agree.
    QMouseEvent event(type, pos, target->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// The x of the divider on the right edge of a section, inside its grip.
int dividerX(const QHeaderView &header, int section)
{
    // Position plus size is the first pixel of the next section; subtracting 1 keeps the point on
    // this section's right edge. For example, section 0 at 0 with width 53 gives x = 52.
    return header.sectionViewportPosition(section) + header.sectionSize(section) - 1;
}

QList<int> widths(const QHeaderView &header)
{
    QList<int> result;
    for (int i = 0; i < header.count(); ++i)
        result.append(header.sectionSize(i));
    return result;
}

// Counts the presses that reach the header, to show that the lock passes them on.
class PressProbe : public QObject
{
public:
    int presses = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            ++presses;
        // Returning false lets every event go on to the header, so the probe only counts and never
        // blocks.
        return false;
    }
};

} // namespace

class TestHeaderLock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void dragOnEveryDivider_data();
    void dragOnEveryDivider();
    void doubleClickOnDivider_data();
    void doubleClickOnDivider();
    void captionClickReachesList_data();
    void captionClickReachesList();

private:
    // Without the lock the same gestures do change the widths: that shows that they are real
    // drags and double-clicks on dividers.
    void addLockedColumn();
    QHeaderView *prepare(bool locked);

    // init and cleanup run around each test function and each data row, so a lock installed in one
    // row never carries into the next.
    std::unique_ptr<Form1> m_form;
};

void TestHeaderLock::init()
{
    m_form = std::make_unique<Form1>();
}

void TestHeaderLock::cleanup()
{
    m_form.reset();
}

void TestHeaderLock::addLockedColumn()
{
    QTest::addColumn<bool>("locked");
    QTest::newRow("locked") << true;
    QTest::newRow("without the lock") << false;
}

QHeaderView *TestHeaderLock::prepare(bool locked)
{
    // The lock is installed only in the locked row, and always before the form is shown.
    if (locked)
        InstallHeaderLock(*m_form->ListView1());
    m_form->show();
    // prepare returns null if the window is never exposed; each caller checks the result with
    // QVERIFY.
    if (!QTest::qWaitForWindowExposed(m_form.get()))
        return nullptr;
    return m_form->ListView1()->header();
}

void TestHeaderLock::dragOnEveryDivider_data()
{
    addLockedColumn();
}

void TestHeaderLock::dragOnEveryDivider()
{
    QFETCH(bool, locked);
    QHeaderView *header = prepare(locked);
    QVERIFY(header);
    QWidget *viewport = header->viewport();
    const int y = header->height() / 2;

    // The divider of every section is tried, the last one included.
    for (int section = 0; section < header->count(); ++section) {
        const QList<int> before = widths(*header);
        // Each divider is dragged right by 40, then left by 20. When locked, the widths must not
        // move after either drag. When free, one drag is enough to prove the gesture works, so the
        // loop breaks after the first.
        for (const int offset : {40, -20}) {
            // The start point is worked out again for each drag, so it follows the divider if the
            // first drag did move it.
            const QPoint from(dividerX(*header, section), y);
            const QPoint to = from + QPoint(offset, 0);
            sendMouse(viewport, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
            // Two moves with the left button held, first halfway and then the full offset, make
            // the header see a drag rather than a click.
            sendMouse(viewport, QEvent::MouseMove, from + QPoint(offset / 2, 0), Qt::NoButton,
                      Qt::LeftButton);
            sendMouse(viewport, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
            sendMouse(viewport, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
            if (locked) {
                QCOMPARE(widths(*header), before);
            } else {
                QVERIFY2(widths(*header) != before, "a drag on a free divider resizes");
                break;
            }
        }
    }
}

void TestHeaderLock::doubleClickOnDivider_data()
{
    addLockedColumn();
}

void TestHeaderLock::doubleClickOnDivider()
{
    QFETCH(bool, locked);
    QHeaderView *header = prepare(locked);
    QVERIFY(header);
    QWidget *viewport = header->viewport();
    QSignalSpy handleDoubleClicks(header, &QHeaderView::sectionHandleDoubleClicked);

    for (int section = 0; section < header->count(); ++section) {
        const QList<int> before = widths(*header);
        const QPoint at(dividerX(*header, section), header->height() / 2);
        // Press, release, double-click, release: the event sequence of a real double click.
        sendMouse(viewport, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        sendMouse(viewport, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        sendMouse(viewport, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
        sendMouse(viewport, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        // Without the lock a fit may leave a width as it was, so that case is checked only through
        // the signal count below.
        if (locked)
            QCOMPARE(widths(*header), before);
    }
    // Without the lock every double-click asks for a fit; with it, none does.
    QCOMPARE(handleDoubleClicks.count(), locked ? 0 : header->count());
}

void TestHeaderLock::captionClickReachesList_data()
{
    addLockedColumn();
}

void TestHeaderLock::captionClickReachesList()
{
    QFETCH(bool, locked);
    // The probe goes on first, so that anything the lock might put in front of the header
    // would see the press before it.
    PressProbe probe;
    QHeaderView *header = m_form->ListView1()->header();
    header->viewport()->installEventFilter(&probe);
    // A list that reacts to caption clicks, as a sorting list would.
    header->setSectionsClickable(true);
    // Clickable is set before the lock goes on, so the check that follows shows the lock leaves
    // that setting alone.
    header = prepare(locked);
    QVERIFY(header);
    QVERIFY(header->sectionsClickable());
    QSignalSpy pressed(header, &QHeaderView::sectionPressed);
    QSignalSpy clicked(header, &QHeaderView::sectionClicked);
    const QList<int> before = widths(*header);

    const int section = 1;
    // The click lands in the middle of section 1, far from both of its dividers. With widths 53
    // and 200, that is x = 53+100 = 153.
    const QPoint caption(header->sectionViewportPosition(section) +
                             header->sectionSize(section) / 2,
                         header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, caption);

    // Exactly one press reached the probe, and the header reported exactly one press and one
    // click, both for section 1, with no width change.
    QCOMPARE(probe.presses, 1);
    QCOMPARE(pressed.count(), 1);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.at(0).at(0).toInt(), section);
    QCOMPARE(widths(*header), before);
}

QTEST_MAIN(TestHeaderLock)
#include "tst_headerlock.moc"
