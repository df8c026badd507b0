#include "platform/AnsiText.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestAnsiText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decode_data();
    void decode();
    void encodeKeepsEveryCharacter_data();
    void encodeKeepsEveryCharacter();
};

void TestAnsiText::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    QTest::newRow("ascii") << QByteArray("example.com") << u"example.com"_s;
    QTest::newRow("gbk chinese") << QByteArray("\xd6\xd0\xce\xc4.com") << u"中文.com"_s;
    QTest::newRow("gb18030 four-byte character")
        << QByteArray("\x94\x39\xfc\x36") << QString::fromUtf8("\xf0\x9f\x98\x80");
    // A UTF-8 mark read as GBK gives the characters GBK has for those bytes, not nothing.
    QTest::newRow("utf-8 mark is ordinary bytes")
        << QByteArray("\xef\xbb\xbf\r\n") << QString(QChar(0x9518) + QChar(0xfffd) + u"\r\n"_s);
    QTest::newRow("gb18030 mark stays") << QByteArray("\x84\x31\x95\x33"
                                                      "a")
                                        << QString(QChar(0xfeff) + u"a"_s);
    QTest::newRow("invalid byte") << QByteArray("a\xff"
                                                "b")
                                  << QString(u"a"_s + QChar(0xfffd) + u"b"_s);
    QTest::newRow("cut-off character at the end")
        << QByteArray("a\xd6") << QString(u"a"_s + QChar(0xfffd));
    QTest::newRow("cut-off four-byte character at the end")
        << QByteArray("a\x95\x32\x82") << QString(u"a"_s + QChar(0xfffd) + u"2"_s + QChar(0xfffd));
    QTest::newRow("empty") << QByteArray() << QString();
    // Code page 936 has one single byte above ASCII: 0x80, the euro sign.
    QTest::newRow("0x80 alone is the euro sign") << QByteArray("\x80") << u"\u20ac"_s;
    QTest::newRow("0x80 between ASCII") << QByteArray("a\x80"
                                                      "b")
                                        << u"a\u20ac"
                                           "b"_s;
    QTest::newRow("0x80 after a double-byte character")
        << QByteArray("\xd6\xd0\x80\x80") << u"中\u20ac\u20ac"_s;
    QTest::newRow("0x80 as the second byte of a character")
        << QByteArray("\x81\x80\xfe\x80") << u"\u4e90\u4723"_s;
    QTest::newRow("0x80 after a four-byte character")
        << QByteArray("\x94\x39\xfc\x36\x80") << u"\U0001f600\u20ac"_s;
    QTest::newRow("0x80 after a broken four-byte start")
        << QByteArray("\x81\x30\x80") << QString(QChar(0xfffd) + u"0\u20ac"_s);
    QTest::newRow("0x80 after a cut-off character")
        << QByteArray("\xd6\r\x80") << QString(QChar(0xfffd) + u"\r\u20ac"_s);
}

void TestAnsiText::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(AnsiText::decode(bytes), text);
}

void TestAnsiText::encodeKeepsEveryCharacter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("gbk text is gbk bytes")
        << u"共:2个域名"_s << QByteArray("\xb9\xb2:2\xb8\xf6\xd3\xf2\xc3\xfb");
    QTest::newRow("line ends unchanged") << u"a\r\n\rb\n"_s << QByteArray("a\r\n\rb\n");
    QTest::newRow("beyond gbk") << QString::fromUtf8("\xf0\x9f\x98\x80")
                                << QByteArray("\x94\x39\xfc\x36");
    QTest::newRow("euro sign is the one byte 0x80") << u"\u20ac5\u20ac"_s
                                                    << QByteArray("\x80"
                                                                  "5\x80");
    QTest::newRow("euro sign after Chinese") << u"共\u20ac"_s << QByteArray("\xb9\xb2\x80");
    // The euro sign's neighbours are not in code page 936; GB18030's four-byte forms keep them.
    QTest::newRow("euro sign's neighbours")
        << u"\u20ab\u20ac\u20ad"_s << QByteArray::fromHex("8136b331808136b332");
}

void TestAnsiText::encodeKeepsEveryCharacter()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(AnsiText::encode(text), bytes);
    QCOMPARE(AnsiText::decode(bytes), text);
}

QTEST_GUILESS_MAIN(TestAnsiText)
#include "tst_ansitext.moc"
