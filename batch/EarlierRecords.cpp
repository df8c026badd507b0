#include "batch/EarlierRecords.h"

#include "batch/BatchRows.h"
#include "batch/BatchTexts.h"
#include "domains/ResultFormats.h"
#include "platform/AnsiText.h"
#include "platform/FileAccess.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace {

constexpr QByteArrayView kUtf8Mark = "\xef\xbb\xbf";

QByteArray fieldText(const QByteArray &field, bool gbk)
{
    return gbk ? AnsiText::decode(field).toUtf8() : field;
}

QByteArray headerIn(bool gbk)
{
    const QByteArray header = ResultFormats::csvHeader();
    return gbk ? AnsiText::encode(QString::fromUtf8(header)) : header;
}

} // namespace

bool EarlierRecords::forEach(QByteArrayView bytes, BatchOptions::Format format, bool gbk,
                             const std::function<void(const Record &)> &take, QString &why,
                             qsizetype *wholeLength, bool *hasHeader)
{
    qsizetype at = bytes.startsWith(kUtf8Mark) ? kUtf8Mark.size() : 0;
    qsizetype whole = at;
    bool header = false;
    const QByteArray csvHeaderLine = headerIn(gbk);
    const QByteArrayView csvHeaderText = QByteArrayView(csvHeaderLine).chopped(2);
    int line = 0;
    while (at < bytes.size()) {
        ++line;
        Record record;
        record.start = at;
        if (format == BatchOptions::Format::Csv) {
            const std::optional<ResultFormats::CsvLine> csv =
                ResultFormats::readCsvRecord(bytes, at);
            if (!csv)
                break; // cut off: not a record
            at = csv->next;
            const QList<QByteArray> &fields = csv->fields;
            if (fields.size() == 1 && fields[0].isEmpty()) {
                whole = at; // an empty line, such as one that ended a cut-off line
                continue;
            }
            if (bytes.sliced(record.start, at - record.start).startsWith(csvHeaderText) &&
                fields.size() == 8 && !fields[0].isEmpty() &&
                (fields[0][0] < '0' || fields[0][0] > '9')) {
                header = true;
                whole = at;
                continue;
            }
            bool number = false;
            record.position = fields.value(0).toInt(&number);
            if (fields.size() != 8 || !number ||
                !kindNamed(fieldText(fields[4], gbk), record.kind)) {
                why = u"第 %1 行不是本程序写下的记录"_s.arg(line);
                return false;
            }
            record.domain = fieldText(ResultFormats::unguarded(fields[1]), gbk);
        } else {
            const qsizetype end = bytes.indexOf('\n', at);
            if (end < 0)
                break; // cut off
            const QByteArrayView text = bytes.sliced(at, end - at).trimmed();
            at = end + 1;
            if (text.isEmpty()) {
                whole = at;
                continue;
            }
            QJsonParseError error;
            const QJsonObject object = QJsonDocument::fromJson(text.toByteArray(), &error).object();
            const QJsonValue position = object.value(u"position"_s);
            if (error.error != QJsonParseError::NoError || !position.isDouble() ||
                !object.value(u"domain"_s).isString() ||
                !kindNamed(object.value(u"verdict"_s).toString().toUtf8(), record.kind)) {
                why = u"第 %1 行不是本程序写下的记录"_s.arg(line);
                return false;
            }
            record.position = position.toInt();
            record.domain = object.value(u"domain"_s).toString().toUtf8();
        }
        record.end = at;
        whole = at;
        take(record);
    }
    if (wholeLength)
        *wholeLength = whole;
    if (hasHeader)
        *hasHeader = header;
    return true;
}

QString EarlierRecords::read(const QString &path, BatchOptions::Format format, bool gbk,
                             const BatchRows &rows)
{
    m_best.assign(size_t(rows.count()), {});
    const QString shown = u"文件“"_s % FileAccess::displayPath(path) % u"”"_s;
    if (!QFileInfo::exists(path))
        return {};
    const FileAccess::FileBytes file = FileAccess::readWholeFile(path);
    if (!file.ok())
        return file.error;

    QString why;
    const auto take = [&](const Record &record) {
        if (!why.isEmpty())
            return;
        if (record.position < 1 || record.position > rows.count()) {
            why = u"其中有第 %1 行，而列表只有 %2 行"_s.arg(record.position).arg(rows.count());
            return;
        }
        if (QByteArrayView(record.domain) != rows.domain(record.position)) {
            why = u"其中第 %1 行是“%2”，而列表的第 %1 行是“%3”"_s.arg(record.position)
                      .arg(QString::fromUtf8(record.domain),
                           QString::fromUtf8(rows.domain(record.position)));
            return;
        }
        Best &best = m_best[size_t(record.position - 1)];
        // A verdict from a page is not given up for a later one without.
        if (!best.fromPage() || record.kind <= RowVerdict::Kind::Unknown)
            best = {record.kind, true};
    };
    if (!forEach(file.bytes, format, gbk, take, why, &m_wholeLength, &m_hasHeader) ||
        !why.isEmpty())
        return shown % u"不是这个域名列表的结果，不能接着查询："_s % why;
    return {};
}

QString EarlierRecords::rewriteInOrder(const QString &path, BatchOptions::Format format, bool gbk,
                                       int rows)
{
    const QString shown = u"文件“"_s % FileAccess::displayPath(path) % u"”"_s;
    const FileAccess::FileBytes file = FileAccess::readWholeFile(path);
    if (!file.ok())
        return file.error;
    const QByteArrayView bytes(file.bytes);

    struct Chosen
    {
        qsizetype start = -1;
        qsizetype end = -1;
        bool fromPage = false;
    };
    std::vector<Chosen> chosen(static_cast<size_t>(rows));
    QString why;
    bool hasHeader = false;
    forEach(
        bytes, format, gbk,
        [&](const Record &record) {
            if (record.position < 1 || record.position > rows)
                return;
            Chosen &c = chosen[size_t(record.position - 1)];
            const bool fromPage = record.kind <= RowVerdict::Kind::Unknown;
            if (!c.fromPage || fromPage)
                c = {record.start, record.end, fromPage};
        },
        why, nullptr, &hasHeader);
    if (!why.isEmpty())
        return BatchTexts::cannotWrite(shown, why);

    QSaveFile out(path);
    // The new file keeps the old one's permissions; QSaveFile writes beside it and renames.
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly))
        return BatchTexts::cannotWrite(shown, FileAccess::failureReason(path, errno, true));
    QByteArray head;
    if (bytes.startsWith(kUtf8Mark))
        head.append(kUtf8Mark);
    if (format == BatchOptions::Format::Csv)
        head.append(headerIn(gbk));
    bool written = out.write(head) == head.size();
    for (const Chosen &c : chosen) {
        if (!written)
            break;
        if (c.start < 0)
            continue;
        QByteArrayView record = bytes.sliced(c.start, c.end - c.start);
        written = out.write(record.data(), record.size()) == record.size();
    }
    if (!written || !out.commit()) {
        const int error = errno;
        out.cancelWriting();
        return BatchTexts::cannotWrite(shown, FileAccess::failureReason(path, error, true));
    }
    return {};
}
