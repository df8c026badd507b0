#include "FormHelpers.h"
#include "LookupSite.h"
#include "TestFiles.h"
#include "WhenReady.h"

#include "domains/DomainListModel.h"
#include "window/Form1.h"
#include "window/ListView.h"
#include "window/StatusBar.h"

#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// A whole working session through the window, as a user has it: import a list, query it, stop
// and restart the run, query one row again from the popup menu, export the results.
class TestQuerySession : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void importQueryStopRestartRequeryExport();
};

void TestQuerySession::importQueryStopRestartRequeryExport()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QStringList domains;
    for (int i = 1; i <= 20; ++i)
        domains.append(u"d%1.example"_s.arg(i, 2, 10, QLatin1Char('0')));
    const QString importPath = dir.filePath(u"domains.txt"_s);
    QVERIFY(writeFile(importPath, domains.join(u"\r\n").toLatin1() + "\r\n"));
    const QString exportPath = dir.filePath(u"results.txt"_s);

    LookupSite site;
    site.setPage(u"d07.example"_s, u"<p>该域名未备案</p>"_s);
    site.setPage(u"d08.example"_s, u"<span style=\"color:#CCCCCC;\">京ICP备8号</span>"_s);
    site.setPage(u"d09.example"_s, u"<html>维护中</html>"_s);
    site.hold(u"d05.example"_s);

    Form1 form(lookupSiteAt(site.host()));
    showScripted(form);
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    form.prompts().queueFile(importPath);
    form.Command1(2)->click();
    QCOMPARE(columnTexts(form, Column::ym), domains);

    // First run, stopped while the fifth row waits for its page.
    const auto stop = whenReady([&] { return site.waiting() == 1; },
                                [&] {
                                    form.Command2()->click();
                                    site.release();
                                });
    form.Command2()->click();
    QCOMPARE(form.s1()->panelText(2), u"停止查询.."_s);
    QCOMPARE(columnTexts(form, Column::zt).count(u"查询完毕"_s), 5);
    QCOMPARE(form.model()->cell(6, Column::zt), QString());

    // Restarted: every row, the first five a second time.
    form.Command2()->click();
    QCOMPARE(form.s1()->panelText(2), u"查询完毕.."_s);

    // The third row once more, from the popup menu.
    const QPoint row3 = form.ListView1()->visualRect(form.model()->index(2, 1)).center();
    QTimer::singleShot(0, &form, [] {
        auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(popup);
        QAction *query = popup->actions().constFirst();
        QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(query).center());
    });
    QTest::mousePress(form.ListView1()->viewport(), Qt::RightButton, {}, row3);
    QTest::mouseRelease(form.ListView1()->viewport(), Qt::RightButton, {}, row3);

    form.prompts().queueFile(exportPath);
    form.Command1(3)->click();

    // The first five rows were looked up twice, the third a third time from the popup.
    QString expected;
    for (int i = 1; i <= 20; ++i) {
        const QString &domain = domains.at(i - 1);
        QString bei;
        if (domain == u"d07.example")
            bei = u"未备案"_s;
        else if (domain == u"d08.example")
            bei = u"备案已被删除"_s;
        else if (domain == u"d09.example")
            bei = u"未知"_s;
        else
            bei = LookupSite::numberFor(domain, i == 3 ? 3 : i <= 5 ? 2 : 1);
        expected += domain + u"----" + bei + u"\r\n";
    }
    expected += u"\r\n共:20个域名\r\n"_s;
    QCOMPARE(fileContents(exportPath), QByteArray(QStringEncoder("GB18030").encode(expected)));
}

QTEST_MAIN(TestQuerySession)
#include "tst_querysession.moc"
