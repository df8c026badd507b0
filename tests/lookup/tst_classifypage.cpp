/*
 * Checks ClassifyPage as a table: classify_data adds one row per page text with the two strings
 * its verdict must hold, and QtTest then runs classify once per row, comparing the verdict's bei
 * and zt with them. The rows fix the order in which markers are tried: first the 未备案 text, then
 * the exact `color:#CCCCCC;` style, then a `/beianxinxi` link. They also check that each marker
 * matches case for case, how the number is cut out of the link, and that the number comes back
 * unchanged. A page where no rule yields a result expects the 未知 and 查询错误 pair.
 */
#include "lookup/ClassifyPage.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestClassifyPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void classify_data();
    void classify();
};

void TestClassifyPage::classify_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("bei");
    QTest::addColumn<QString>("zt");

    // Every row that reaches a verdict expects done second; rows where nothing can be read expect
    // unknown together with failed, never done.
    const QString done = u"查询完毕"_s;
    const QString unknown = u"未知"_s;
    const QString failed = u"查询错误"_s;

    // The marker rules, one at a time.
    QTest::newRow("not registered") << u"<p>该域名未备案</p>"_s << u"未备案"_s << done;
    // Only the style text counts here: the number inside the grey cell is not returned.
    QTest::newRow("deleted registration")
        << u"<td style=\"color:#CCCCCC;\">京ICP备1号</td>"_s << u"备案已被删除"_s << done;
    QTest::newRow("number in the details link")
        << u"<a href=\"/beianxinxi/1.html\">京ICP备12345678号-1</a>"_s << u"京ICP备12345678号-1"_s
        << done;
    QTest::newRow("no marker at all")
        << u"<html><body>Service busy</body></html>"_s << unknown << failed;

    // The first rule that applies wins.
    QTest::newRow("not registered beats deleted")
        << u"<span style=\"color:#CCCCCC;\">x</span>未备案"_s << u"未备案"_s << done;
    // The 未备案 text comes after the link, so the winner is chosen by rule order, not by where the
    // marker sits in the page.
    QTest::newRow("not registered beats a number")
        << u"<a href=\"/beianxinxi/2.html\">京ICP备2号</a><p>未备案</p>"_s << u"未备案"_s << done;
    QTest::newRow("deleted beats a number")
        << u"<a href=\"/beianxinxi/2.html\" style=\"color:#CCCCCC;\">京ICP备2号</a>"_s
        << u"备案已被删除"_s << done;
    // 未备案 is found inside longer text, so it is matched as a substring.
    QTest::newRow("all three markers")
        << u"<a href=\"/beianxinxi/3.html\" style=\"color:#CCCCCC;\">京ICP备3号</a>"
           u"<p>历史记录：未备案</p>"_s
        << u"未备案"_s << done;

    // Markers are compared exactly.
    QTest::newRow("deletion marker in lower case does not count")
        << u"<a href=\"/beianxinxi/4.html\" style=\"color:#cccccc;\">京ICP备4号</a>"_s
        << u"京ICP备4号"_s << done;
    // Without the semicolon the style no longer matches, and with no link in the page the row
    // falls through to unknown.
    QTest::newRow("deletion marker without its semicolon does not count")
        << u"<font style=\"color:#CCCCCC\">gone</font>"_s << unknown << failed;
    QTest::newRow("details marker in upper case does not count")
        << u"<a href=\"/BEIANXINXI/5.html\">京ICP备5号</a>"_s << unknown << failed;

    // Piece A: from the first details marker to the next one.
    QTest::newRow("first of two links")
        << u"<a href=\"/beianxinxi/6.html\">京ICP备6号</a><a href=\"/beianxinxi/7.html\">"
           u"京ICP备7号</a>"_s
        << u"京ICP备6号"_s << done;
    // Piece A here is `/beianxinxi/8`, the text up to the second marker; it holds no >, so the >
    // that closes the tag later does not help.
    QTest::newRow("no > before the next marker")
        << u"<a href=/beianxinxi/8/beianxinxi/9>京ICP备9号</a>"_s << unknown << failed;
    QTest::newRow("marker is the last text of the page")
        << u"<a href=\"/beianxinxi"_s << unknown << failed;

    // Piece B: between the first > and the next one; the number ends at its first <.
    QTest::newRow("> but no < before the next >")
        << u"<a href=\"/beianxinxi/10.html\">京ICP备10号 > more</a>"_s << unknown << failed;
    QTest::newRow("> but nothing after it")
        << u"<a href=\"/beianxinxi/11.html\">"_s << unknown << failed;
    QTest::newRow("text after > but no < up to the end")
        << u"<a href=\"/beianxinxi/12.html\">京ICP备12号"_s << unknown << failed;
    // The first > closes the link and the next one closes `<b`, so piece B is `<b`; the text
    // before its first < is empty, and the row fails.
    QTest::newRow("markup right after the link opens")
        << u"<a href=\"/beianxinxi/13.html\"><b>京ICP备13号</b></a>"_s << unknown << failed;
    // Piece B is `</a`, which gives an empty number and fails, while a single blank in the same
    // place is accepted.
    QTest::newRow("empty link text")
        << u"<a href=\"/beianxinxi/14.html\"></a>"_s << unknown << failed;

    // The number is taken as the page shows it.
    QTest::newRow("number with a leading blank")
        << u"<a href=\"/beianxinxi/15.html\"> 京ICP备15号</a>"_s << u" 京ICP备15号"_s << done;
    // The number is not trimmed and its whitespace is not folded, so the CR LF stays inside the
    // expected number.
    QTest::newRow("number with a line break inside")
        << u"<a href=\"/beianxinxi/16.html\">京ICP备\r\n16号</a>"_s << u"京ICP备\r\n16号"_s << done;
    // `&nbsp;` is kept as written, not decoded.
    QTest::newRow("character reference kept")
        << u"<a href=\"/beianxinxi/17.html\">京ICP备17号&nbsp;-1</a>"_s << u"京ICP备17号&nbsp;-1"_s
        << done;
    QTest::newRow("blank only") << u"<a href=\"/beianxinxi/18.html\"> </a>"_s << u" "_s << done;

    // Whole pages as the lookup site sends them.
    QTest::newRow("realistic registered page")
        << u"<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>example.com 备案查询"
           u"</title></head>\n<body>\n<table class=\"result\">\n<tr><th>主办单位</th><td>某某科技"
           u"有限公司</td></tr>\n<tr><th>备案号</th><td><a href=\"/beianxinxi/4f2a9c.html\" "
           u"target=\"_blank\">京ICP备10036305号-7</a></td></tr>\n</table>\n</body></html>\n"_s
        << u"京ICP备10036305号-7"_s << done;
    // The page also holds a details link whose text is 查看说明; the 未备案 rule wins, so that text is
    // never taken as a number.
    QTest::newRow("realistic unregistered page")
        << u"<!DOCTYPE html>\n<html><body><div class=\"tip\">很抱歉，example.org "
           u"暂无备案信息（未备案）</div><a href=\"/beianxinxi/\">查看说明</a></body></html>"_s
        << u"未备案"_s << done;
    // A grey span and a link both carry the number; the deletion rule wins.
    QTest::newRow("realistic deleted page")
        << u"<!DOCTYPE html>\n<html><body><tr><td><span style=\"color:#CCCCCC;\">沪ICP备"
           u"0000001号</span></td></tr><a href=\"/beianxinxi/9.html\">沪ICP备0000001号</a>"
           u"</body></html>"_s
        << u"备案已被删除"_s << done;
}

void TestClassifyPage::classify()
{
    QFETCH(QString, page);
    QFETCH(QString, bei);
    QFETCH(QString, zt);

    // ClassifyPage takes only the page text; neither the address nor the domain reaches it.
    const PageVerdict verdict = ClassifyPage(page);
    QCOMPARE(verdict.bei, bei);
    QCOMPARE(verdict.zt, zt);
}

// QTEST_GUILESS_MAIN builds a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(TestClassifyPage)
#include "tst_classifypage.moc"
