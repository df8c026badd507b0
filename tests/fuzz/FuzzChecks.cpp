/*
 * Checks for fuzzing. Each target takes raw input bytes, runs one part of the program on them, and
 * returns an empty string when the result keeps that part's rules, or else a text naming the
 * broken rule. targets() maps target names to checks, and checkNamed looks one up. Each entry
 * point only builds a result and hands it to a matching problem function, so the rules can also be
 * checked on results made some other way.
 */
#include "FuzzChecks.h"
#include "RegistrySource.h"

#include "domains/DomainListModel.h"
#include "domains/ExportWriter.h"
#include "domains/ImportReader.h"
#include "lookup/ClassifyPage.h"
#include "lookup/JsonAnswer.h"
#include "lookup/SourceFile.h"
#include "platform/AnsiText.h"
#include "update/VersionFile.h"

#include <QJsonDocument>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace FuzzChecks {

const QList<Target> &targets()
{
    // Built once on first use and shared by every caller.
    static const QList<Target> all = {
        {u"import_lines", &FuzzChecks::importLines}, {u"export_block", &FuzzChecks::exportBlock},
        {u"version_file", &FuzzChecks::versionFile}, {u"classify_page", &FuzzChecks::classifyPage},
        {u"source_file", &FuzzChecks::sourceFile},   {u"json_answer", &FuzzChecks::jsonAnswer},
    };
    return all;
}

decltype(Target::check) checkNamed(QStringView name)
{
    for (const Target &target : targets()) {
        if (target.name == name)
            return target.check;
    }
    // An unknown name gives nullptr, so callers must check before calling.
    return nullptr;
}

QString importLines(QByteArrayView input)
{
    // AnsiText::decodeToUtf8 is the import's route from file bytes to UTF-8; the checks below
    // compare it with the plain decode.
    const QByteArray text = AnsiText::decodeToUtf8(input.toByteArray());
    // No GB18030 character has a CR or LF byte inside it, and neither has UTF-8, so each such
    // byte of the file must come out as that very character: a broken character never
    // swallows a line end.
    if (text.count('\r') != input.count('\r'))
        return u"the text has %1 CR, the file %2"_s.arg(text.count('\r')).arg(input.count('\r'));
    if (text.count('\n') != input.count('\n'))
        return u"the text has %1 LF, the file %2"_s.arg(text.count('\n')).arg(input.count('\n'));
    // Both routes through AnsiText must give the same text.
    if (text != AnsiText::decode(input).toUtf8())
        return u"the UTF-8 of the import is not the decoded text"_s;
    // The leading "::" picks the global importLines under test, not this namespace's check of the
    // same name.
    return linesProblem(text, ::importLines(text));
}

QString linesProblem(QByteArrayView text, const QList<QByteArrayView> &lines)
{
    // at walks the text: each line must be the bytes at at, followed by a line end or by the end
    // of the text.
    qsizetype at = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArrayView line = lines[i];
        if (line.contains('\r') || line.contains('\n'))
            return u"line %1 holds a line end"_s.arg(i + 1);
        if (!text.sliced(at).startsWith(line))
            return u"line %1 is not the text at byte %2"_s.arg(i + 1).arg(at);
        at += line.size();
        const QByteArrayView rest = text.sliced(at);
        // CR LF is tested first, so it counts as one two-byte end rather than a CR followed by an
        // empty line.
        const qsizetype lineEnd = rest.startsWith("\r\n")                          ? 2
                                  : rest.startsWith('\r') || rest.startsWith('\n') ? 1
                                                                                   : 0;
        if (lineEnd == 0) {
            if (!rest.isEmpty())
                return u"line %1 stops where no line end is"_s.arg(i + 1);
            if (i + 1 != lines.size())
                return u"line %1 comes after the end of the text"_s.arg(i + 2);
            // Worked example: for "a\r\n", a second, empty line would start at byte 3 with nothing
            // after it, and is rejected here as made up.
            if (line.isEmpty())
                return u"an empty line %1 was made up after the last line end"_s.arg(i + 1);
        }
        at += lineEnd;
    }
    if (at != text.size())
        return u"%1 bytes at the end are in no line"_s.arg(text.size() - at);
    return {};
}

void fillRows(DomainListModel &model, QByteArrayView input)
{
    // NUL-separated cells alternate between domain and number: cells 0, 2, 4 are domains, and cell
    // 2k+1 is the number of row k+1.
    const QList<QByteArray> cells = input.toByteArray().split('\0');
    QStringList domains;
    for (qsizetype i = 0; i < cells.size(); i += 2)
        domains.append(QString::fromUtf8(cells[i]));
    // All rows are appended first, so that setCell below targets rows that exist.
    model.appendRows(domains);
    for (qsizetype i = 1; i < cells.size(); i += 2)
        model.setCell(int(i / 2) + 1, Column::bei, QString::fromUtf8(cells[i]));
}

QString exportBlock(QByteArrayView input)
{
    DomainListModel model;
    fillRows(model, input);
    return blockProblem(model, ::exportBlock(model));
}

QString blockProblem(const DomainListModel &model, QStringView block)
{
    const int rows = model.count();
    bool cellWithLineEnd = false;
    qsizetype at = 0;
    for (int position = 1; position <= rows; ++position) {
        const QString domain = model.cell(position, Column::ym);
        const QString number = model.cell(position, Column::bei);
        cellWithLineEnd = cellWithLineEnd || domain.contains(u'\r') || number.contains(u'\r') ||
                          domain.contains(u'\n') || number.contains(u'\n');
        // Worked example: one row "a.com" with number "1" must give "a.com----1\r\n", then
        // "\r\n共:1个域名\r\n".
        const QString line = domain + u"----"_s + number + u"\r\n"_s;
        if (!block.sliced(at).startsWith(line))
            return u"row %1 is not the line at position %2"_s.arg(position).arg(at);
        at += line.size();
    }
    const QString trailer = u"共:%1个域名"_s.arg(rows);
    if (block.sliced(at) != QString(u"\r\n"_s + trailer + u"\r\n"_s))
        return u"the block does not end in the empty line and the trailer"_s;

    // A CR or LF inside a cell is written as it is, and the import would cut the line there; any
    // other block reads back as one line per row, the empty line and the trailer.
    if (!cellWithLineEnd) {
        const QByteArray utf8 = block.toUtf8();
        const QList<QByteArrayView> lines = ::importLines(utf8);
        // The rows, the empty line and the trailer make rows + 2 lines; the final CR LF adds none.
        if (lines.size() != rows + 2)
            return u"the import reads %1 lines for %2 rows"_s.arg(lines.size()).arg(rows);
        for (int position = 1; position <= rows; ++position) {
            // Only the domain is checked, because the line also holds "----" and the number.
            if (!lines[position - 1].startsWith(model.cell(position, Column::ym).toUtf8()))
                return u"the import reads line %1 without its domain"_s.arg(position);
        }
        if (!lines[rows].isEmpty() || lines[rows + 1] != trailer.toUtf8())
            return u"the import does not read the empty line and the trailer"_s;
    }

    // The block must survive encoding to the file's code page and decoding back unchanged.
    if (AnsiText::decode(AnsiText::encode(block)) != block)
        return u"the block changes on its way through the file's encoding"_s;
    return {};
}

QString versionFile(QByteArrayView input)
{
    const QString body = QString::fromUtf8(input);
    const QString value = VersionFile::versionValue(body);
    if (QString problem = versionProblem(body, value); !problem.isEmpty())
        return problem;

    const VersionFile::Verdict verdict = VersionFile::judge(body);
    const bool versionFile = body.contains(VersionFile::kKey);
    // The key decides which verdict is right: a body with the key must not be Failed, and a body
    // without it must be.
    if ((verdict.kind == VersionFile::Verdict::Failed) == versionFile)
        return versionFile ? u"a body with the key is taken for a failed check"_s
                           : u"a body without the key is taken for a version file"_s;
    if (versionFile && verdict.version != value)
        return u"the verdict names \"%1\", the file \"%2\""_s.arg(verdict.version, value);
    // Current is expected exactly when the body holds the key and its value is "V1.1".
    if ((verdict.kind == VersionFile::Verdict::Current) != (versionFile && value == u"V1.1"))
        return u"the value \"%1\" is taken for the wrong version"_s.arg(value);
    return {};
}

QString versionProblem(QStringView body, QStringView value)
{
    // An empty value needs no check.
    if (value.isEmpty())
        return {};
    if (value.contains(u'|'))
        return u"the value holds a \"|\""_s;
    if (value.contains(VersionFile::kKey))
        return u"the value holds the key"_s;
    // The value must appear in the body directly after the key and directly before a "|".
    if (!body.contains(QString(VersionFile::kKey + value + u'|')))
        return u"the value does not stand between the key and a \"|\" in the body"_s;
    return {};
}

QString classifyPage(QByteArrayView input)
{
    const QString page = QString::fromUtf8(input);
    const PageVerdict verdict = ClassifyPage(page);
    return verdictProblem(page, verdict.bei, verdict.zt);
}

QString numberOnPage(QStringView page)
{
    // Worked example: in "/beianxinxi/1.html\">京ICP备1号</a>", the piece after the marker runs to
    // its first ">", the text runs to the next ">", and the number is what comes before "<":
    // "京ICP备1号".
    constexpr QStringView marker = u"/beianxinxi";
    const qsizetype link = page.indexOf(marker);
    if (link < 0)
        return {};
    // The piece after the marker, up to the next marker.
    QStringView piece = page.sliced(link + marker.size());
    if (const qsizetype next = piece.indexOf(marker); next >= 0)
        piece = piece.first(next);
    // Within it, the text after the first ">", up to the next ">".
    const qsizetype open = piece.indexOf(u'>');
    if (open < 0)
        return {};
    QStringView text = piece.sliced(open + 1);
    if (const qsizetype next = text.indexOf(u'>'); next >= 0)
        text = text.first(next);
    // And the number ends before a "<"; without one there is none.
    const qsizetype close = text.indexOf(u'<');
    return close < 0 ? QString() : text.first(close).toString();
}

QString verdictProblem(QStringView page, const QString &bei, const QString &zt)
{
    const QString done = u"查询完毕"_s;
    const QString failed = u"查询错误"_s;
    // Only these two statuses may come out of any page.
    if (zt != done && zt != failed)
        return u"the status \"%1\" is neither of the two"_s.arg(zt);
    // The checks run in order: "未备案" wins over grey text, which wins over a number, so a page
    // holding several signs is judged by the first.
    if (page.contains(u"未备案"))
        return bei == u"未备案" && zt == done ? QString() : u"the page says 未备案"_s;
    if (page.contains(u"color:#CCCCCC;"))
        return bei == u"备案已被删除" && zt == done ? QString() : u"the page is grey"_s;
    const QString number = numberOnPage(page);
    if (number.isEmpty()) {
        // A page with no number must give "未知" and the error status.
        return bei == u"未知" && zt == failed
                   ? QString()
                   : u"the page holds no number, yet the verdict is \"%1\" with %2"_s.arg(bei, zt);
    }
    if (bei != number || zt != done)
        return u"the page holds the number \"%1\", the verdict is \"%2\" with %3"_s.arg(number, bei,
                                                                                        zt);
    return {};
}

namespace {

const QString kFuzzPath = u"/fuzz/input.conf"_s;

// Text that could break a line of an output, or not be written as UTF-8 at all.
bool unwritable(QStringView text)
{
    // Flags control characters and any surrogate not part of a proper pair; a high surrogate
    // followed by a low one skips past the pair.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.category() == QChar::Other_Control)
            return true;
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return true;
    }
    return false;
}

} // namespace

QString sourceFile(QByteArrayView input)
{
    return sourceProblem(input, SourceFile::parse(input, kFuzzPath));
}

QString sourceProblem(QByteArrayView input, const SourceFile::Read &read)
{
    // A refused file must name its path and a line that exists, and must give an empty Source.
    if (!read.ok()) {
        // A file of n line ends has n + 1 lines, the last of them perhaps empty.
        const qsizetype lines = input.count('\n') + 1;
        static const QRegularExpression line(u"第 (\\d+) 行"_s);
        const QRegularExpressionMatch match = line.match(read.error);
        if (!read.error.contains(kFuzzPath))
            return u"the error does not name the file: "_s + read.error;
        if (!match.hasMatch())
            return u"the error names no line: "_s + read.error;
        const qsizetype number = match.captured(1).toLongLong();
        if (number < 1 || number > lines)
            return u"the error names line %1 of %2"_s.arg(number).arg(lines);
        if (read.source != Source())
            return u"a refused file still gives a source"_s;
        return {};
    }
    const Source &source = read.source;
    // An accepted source must hold the domain placeholder in an http or https address, matched
    // without regard to case.
    if (!source.url.contains(Source::kDomainPlaceholder))
        return u"the address has no {domain}: "_s + source.url;
    if (!source.url.startsWith(u"http://"_s, Qt::CaseInsensitive) &&
        !source.url.startsWith(u"https://"_s, Qt::CaseInsensitive))
        return u"the address is not http or https: "_s + source.url;
    // The name comes out as "input" for the path "/fuzz/input.conf".
    if (source.name != u"input"_s || source.origin != kFuzzPath)
        return u"the source is not named after its file"_s;
    if (source.kind == Source::Kind::Json &&
        (source.records.isEmpty() || source.numberField.isEmpty()))
        return u"a json source without records or number"_s;
    // Besides their ranges, jobs and delayMs may each be -1.
    if (source.jobs != -1 && (source.jobs < 1 || source.jobs > Source::kMostJobs))
        return u"jobs out of range: %1"_s.arg(source.jobs);
    if (source.delayMs != -1 && (source.delayMs < 0 || source.delayMs > Source::kLongestDelayMs))
        return u"delay out of range: %1"_s.arg(source.delayMs);
    return {};
}

QString jsonAnswer(QByteArrayView input)
{
    return jsonAnswerProblem(input, JsonAnswer::answerOf(registrySource(), input, u"a.example"));
}

QString jsonAnswerProblem(QByteArrayView input, const Answer &answer)
{
    // Every answer must name the source given by registrySource().
    if (answer.source != u"registry-json"_s)
        return u"the answer names the source \"%1\""_s.arg(answer.source);
    switch (answer.kind) {
    case Answer::Kind::Registered:
        if (answer.number.isEmpty())
            return u"registered without a number"_s;
        for (const QString *field : {&answer.number, &answer.holder, &answer.holderKind}) {
            if (unwritable(*field))
                return u"a field that breaks a line or is no text: "_s + *field;
        }
        break;
    case Answer::Kind::Unregistered:
        // Unregistered may come only from input that parses as JSON.
        if (QJsonDocument::fromJson(input.toByteArray()).isNull())
            return u"unregistered from an answer that is not JSON"_s;
        break;
    case Answer::Kind::Unknown:
        if (answer.unknown != UnknownReason::AnswerNotUnderstood)
            return u"unknown without saying the answer was not understood"_s;
        break;
    // Any kind other than these three is a fault for a JSON answer.
    default:
        return u"a kind no json answer gives: "_s + answer.name();
    }
    // Only a registered answer may carry a number or a holder.
    if (answer.kind != Answer::Kind::Registered &&
        (!answer.number.isEmpty() || !answer.holder.isEmpty()))
        return u"a number or holder without a registration"_s;
    return {};
}

} // namespace FuzzChecks
