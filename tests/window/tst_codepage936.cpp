#include "FormHelpers.h"

#include "domains/DomainListModel.h"
#include "window/Form1.h"
#include "window/StatusBar.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "TestFiles.h"

#include <iconv.h>

using namespace Qt::StringLiterals;

// Import and export files are read and written as code page 936 is, byte for byte. The
// reference is glibc's converter, never the program's own: its iconv program decodes the
// files, and its library says which double-byte codes the code page has.
class TestCodePage936 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void everyCharacterComesBackByteForByte();
    void charactersBeyondTheCodePageSurvive_data();
    void charactersBeyondTheCodePageSurvive();

private:
    // Imports the file through the import button, then exports the whole list to a new file
    // through the export button; the exported bytes.
    QByteArray importThenExport(const QString &importPath);

    std::unique_ptr<Form1> m_form;
    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {

// Every double-byte code that glibc's code page 936 converter takes as one character.
QList<QByteArray> doubleByteCharacters()
{
    QList<QByteArray> characters;
    const iconv_t converter = iconv_open("UTF-8", "CP936");
    if (converter == iconv_t(-1))
        return characters;
    for (int lead = 0x81; lead <= 0xfe; ++lead) {
        for (int trail = 0x40; trail <= 0xfe; ++trail) {
            char in[2] = {char(lead), char(trail)};
            char out[8];
            char *inPointer = in;
            char *outPointer = out;
            size_t inLeft = sizeof in;
            size_t outLeft = sizeof out;
            iconv(converter, nullptr, nullptr, nullptr, nullptr);
            if (iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft) != size_t(-1) &&
                inLeft == 0)
                characters.append(QByteArray(in, 2));
        }
    }
    iconv_close(converter);
    return characters;
}

// The bytes glibc's iconv program turns input into; empty when it refused them.
QByteArray iconvProgram(const QByteArray &input, const QString &from, const QString &to)
{
    QProcess iconv;
    iconv.start(u"iconv"_s, {u"-f"_s, from, u"-t"_s, to});
    if (!iconv.waitForStarted())
        return {};
    iconv.write(input);
    iconv.closeWriteChannel();
    if (!iconv.waitForFinished() || iconv.exitStatus() != QProcess::NormalExit ||
        iconv.exitCode() != 0)
        return {};
    return iconv.readAllStandardOutput();
}

// The export's own bytes around the rows: "----" after each, then "\r\n共:N个域名\r\n".
QByteArray exportOf(const QList<QByteArray> &lines)
{
    QByteArray block;
    for (const QByteArray &line : lines)
        block += line + "----\r\n";
    return block + "\r\n\xb9\xb2:" + QByteArray::number(lines.size()) +
           "\xb8\xf6\xd3\xf2\xc3\xfb\r\n";
}

} // namespace

void TestCodePage936::init()
{
    m_form = std::make_unique<Form1>();
    showScripted(*m_form);
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestCodePage936::cleanup()
{
    m_form.reset();
    m_dir.reset();
}

QByteArray TestCodePage936::importThenExport(const QString &importPath)
{
    m_form->prompts().queueFile(importPath);
    QTest::mouseClick(m_form->Command1(2), Qt::LeftButton);
    const QString exportPath = m_dir->filePath(u"export.txt"_s);
    m_form->prompts().queueFile(exportPath);
    QTest::mouseClick(m_form->Command1(3), Qt::LeftButton);
    if (m_form->s1()->panelText(2) != u"保存成功!路径:"_s + QDir::toNativeSeparators(exportPath))
        return "(export failed: " + m_form->s1()->panelText(2).toUtf8() + ")";
    return fileContents(exportPath);
}

void TestCodePage936::everyCharacterComesBackByteForByte()
{
    const QList<QByteArray> characters = doubleByteCharacters();
    if (characters.isEmpty())
        QSKIP("this system's iconv has no code page 936");
    // glibc knows 21,791 of them; fewer would mean the list above went wrong.
    QVERIFY2(characters.size() > 21000, qPrintable(QString::number(characters.size())));

    // The double-byte characters, 64 to a line, and the single byte 0x80 (the euro sign)
    // where a character starts: alone, among ASCII, after a double-byte character whose
    // second byte is itself 0x80, and before one.
    QList<QByteArray> lines = {"\x80",         "a\x80z",       "\x80\x80",    "\x81\x80\x80",
                               "\xd6\xd0\x80", "\x80\xd6\xd0", "\x80\x81\x80"};
    for (qsizetype i = 0; i < characters.size(); i += 64) {
        QByteArray line;
        for (const QByteArray &character : characters.mid(i, 64))
            line += character;
        lines.append(line);
    }
    const QString path = m_dir->filePath(u"cp936.txt"_s);
    QVERIFY(writeFile(path, lines.join("\r\n") + "\r\n"));
    const QByteArray reference = iconvProgram(lines.join("\r\n"), u"CP936"_s, u"UTF-8"_s);
    QVERIFY(!reference.isEmpty());

    const QByteArray exported = importThenExport(path);

    const QStringList expected = QString::fromUtf8(reference).split(u"\r\n"_s);
    QCOMPARE(expected.size(), lines.size());
    QCOMPARE(m_form->model()->count(), lines.size());
    for (int position = 1; position <= lines.size(); ++position)
        QCOMPARE(m_form->model()->cell(position, Column::ym), expected.at(position - 1));
    QCOMPARE(exported, exportOf(lines));
}

void TestCodePage936::charactersBeyondTheCodePageSurvive_data()
{
    QTest::addColumn<QString>("domain");

    // None of these is in code page 936; GB18030 writes each in four bytes.
    QTest::newRow("emoji") << u"\U0001f600.example"_s;
    QTest::newRow("the euro sign's neighbours") << u"\u20ab\u20ad"_s;
    QTest::newRow("latin small y with diaeresis") << u"\u00ff.example"_s;
    QTest::newRow("among code page characters and the euro sign") << u"中\u20ac\U0001f600\u20ac"_s;
}

void TestCodePage936::charactersBeyondTheCodePageSurvive()
{
    QFETCH(QString, domain);
    m_form->model()->AppendRow(domain);
    const QString exportPath = m_dir->filePath(u"typed.txt"_s);
    m_form->prompts().queueFile(exportPath);
    QTest::mouseClick(m_form->Command1(3), Qt::LeftButton);
    const QByteArray exported = fileContents(exportPath);

    // glibc's GB18030 for all but the euro sign, which is code page 936's byte 0x80.
    const QStringList pieces = domain.split(u'\u20ac');
    QByteArray line;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            line += '\x80';
        if (pieces.at(i).isEmpty())
            continue;
        const QByteArray bytes = iconvProgram(pieces.at(i).toUtf8(), u"UTF-8"_s, u"GB18030"_s);
        QVERIFY(!bytes.isEmpty());
        line += bytes;
    }
    QCOMPARE(exported, exportOf({line}));

    // Read back, the first row is the text typed (with the export's "----"), and the file
    // comes back byte for byte: its three lines, each as a row.
    m_form->model()->clear();
    const QByteArray again = importThenExport(exportPath);
    QCOMPARE(m_form->model()->cell(1, Column::ym), domain + u"----"_s);
    const QList<QByteArray> lines = {line + "----", "", "\xb9\xb2:1\xb8\xf6\xd3\xf2\xc3\xfb"};
    QCOMPARE(again, exportOf(lines));
}

QTEST_MAIN(TestCodePage936)
#include "tst_codepage936.moc"
