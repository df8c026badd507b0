/*
 * Reads back the records an earlier run left in an output file and can rewrite that file in list
 * order. forEach walks the bytes one record at a time through the format's read, stops at a record
 * left without its line end and notes damaged ones. read builds on it to check each record against
 * the list and keep, for each position, the best answer seen. rewriteInOrder picks each position's
 * record by the same rule and writes it again through the format. answered and kindOf index the
 * table that read fills, so read comes first.
 */
#include "batch/EarlierRecords.h"

#include "batch/AnswerFormat.h"
#include "batch/BatchRows.h"
#include "batch/BatchTexts.h"
#include "platform/FileAccess.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace {

// The UTF-8 byte-order mark a csv file may start with: skipped before the first record, and kept
// when the file is rewritten.
constexpr QByteArrayView kUtf8Mark = "\xef\xbb\xbf";

} // namespace

bool EarlierRecords::forEach(QByteArrayView bytes, const AnswerFormat &format,
                             const std::function<void(const Record &)> &take, QString &why,
                             QList<int> &damaged, qsizetype *wholeLength, qsizetype from)
{
    // A start given by the caller is taken as it is; otherwise a leading mark is passed over, so a
    // file that starts with it is read from byte 3.
    qsizetype at = from > 0 ? from : bytes.startsWith(kUtf8Mark) ? kUtf8Mark.size() : 0;
    // The end of the last record the walk finished; it stays at the start when the very first
    // record is cut off.
    qsizetype whole = at;
    // Counts read steps from where this walk began, so with a from other than 0 it is not the
    // file's line number.
    int line = 0;
    while (at < bytes.size()) {
        ++line;
        const ReadStep step = format.read(bytes, at);
        // Only the last record can lack its line end: the walk stops, and whole stays before it so
        // the caller knows where the cut begins.
        if (step.what == ReadStep::What::CutOff)
            break; // not a record
        // A damaged record is noted, but the place still moves past it below, so the records after
        // it are read.
        if (step.what == ReadStep::What::Damaged)
            damaged.append(line);
        // The walk ends here, and wholeLength is left unwritten.
        if (step.what == ReadStep::What::Foreign) {
            why = u"第 %1 行不是本程序写下的记录"_s.arg(line);
            return false;
        }
        // Blank lines and any other kind of step only move the place on.
        if (step.what == ReadStep::What::Row)
            take({step, at, step.next});
        at = whole = step.next;
    }
    if (wholeLength)
        *wholeLength = whole;
    return true;
}

QString EarlierRecords::read(const QString &path, const AnswerFormat &format, const BatchRows &rows)
{
    // One empty entry per list row before anything else, so a missing file leaves every row
    // unanswered and is no error.
    m_best.assign(size_t(rows.count()), {});
    const QString shown = u"文件“"_s % FileAccess::displayPath(path) % u"”"_s;
    if (!QFileInfo::exists(path))
        return {};
    const FileAccess::FileBytes file = FileAccess::readWholeFile(path);
    if (!file.ok())
        return file.error;

    QString why;
    // After the first mismatch take ignores the rest, so why keeps the first cause while forEach
    // walks on.
    const auto take = [&](const Record &record) {
        if (!why.isEmpty())
            return;
        const int position = record.read.position;
        // Positions are 1-based: in a list of 10 rows, a record at 0 or 11 refuses the whole file.
        if (position < 1 || position > rows.count()) {
            why = u"其中有第 %1 行，而列表只有 %2 行"_s.arg(position).arg(rows.count());
            return;
        }
        if (QByteArrayView(record.read.domain) != rows.domain(position)) {
            why = u"其中第 %1 行是“%2”，而列表的第 %1 行是“%3”"_s.arg(position).arg(
                QString::fromUtf8(record.read.domain), QString::fromUtf8(rows.domain(position)));
            return;
        }
        Best &best = m_best[size_t(position - 1)];
        // An answer (registered, unregistered, deleted) is not given up for a later record
        // without one: an unknown page, no page or a row not asked says nothing new.
        if (!best.answered() || record.read.answer.answered())
            best = {record.read.answer.kind, true};
    };
    // forEach fails on a foreign line, and a non-empty why means a record did not match the list;
    // either one refuses continuing.
    if (!forEach(file.bytes, format, take, why, m_damaged, &m_wholeLength) || !why.isEmpty())
        return shown % u"不是这个域名列表的结果，不能接着查询："_s % why;
    return {};
}

// Reads the whole file into memory, chooses one record per position, then writes the head and the
// chosen records through a QSaveFile.
QString EarlierRecords::rewriteInOrder(const QString &path, AnswerFormat &format, int rows,
                                       qsizetype from)
{
    const QString shown = u"文件“"_s % FileAccess::displayPath(path) % u"”"_s;
    const FileAccess::FileBytes file = FileAccess::readWholeFile(path);
    if (!file.ok())
        return file.error;
    const QByteArrayView bytes(file.bytes);

    // The byte range of the record chosen for one position; a start of -1 means the position had
    // none and is left out.
    struct Chosen
    {
        qsizetype start = -1;
        qsizetype end = -1;
        bool answered = false;
    };
    std::vector<Chosen> chosen(static_cast<size_t>(rows));
    QString why;
    // Records cut off in the middle of the file are left out of the file put in order.
    QList<int> damaged;
    forEach(
        bytes, format,
        [&](const Record &record) {
            const int position = record.read.position;
            // A record at a position outside the list is dropped from the rewritten file.
            if (position < 1 || position > rows)
                return;
            Chosen &c = chosen[size_t(position - 1)];
            const bool answered = record.read.answer.answered();
            // A later record replaces an earlier one unless only the earlier has an answer:
            // answered, then unanswered, then answered keeps the third.
            if (!c.answered || answered)
                c = {record.start, record.end, answered};
        },
        why, damaged, nullptr, from);
    // The lambda never sets why; only forEach does, on a line that is no record of this program's,
    // and then the file stays untouched.
    if (!why.isEmpty())
        return BatchTexts::cannotWrite(shown, why);

    QSaveFile out(path);
    // The new file keeps the old one's permissions; QSaveFile writes beside it and renames.
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly))
        return BatchTexts::cannotWrite(shown, FileAccess::failureReason(path, errno, true));
    QByteArray head;
    // With from, the bytes before it are copied as they are, clamped to the file's size; otherwise
    // the header comes from the format.
    if (from > 0) {
        head = bytes.first(std::min<qsizetype>(from, bytes.size())).toByteArray();
    } else {
        if (bytes.startsWith(kUtf8Mark))
            head.append(kUtf8Mark);
        head.append(format.header());
    }
    // Once a write fails the loop stops, and the failure is reported below.
    bool written = out.write(head) == head.size();
    for (const Chosen &c : chosen) {
        if (!written)
            break;
        if (c.start < 0)
            continue;
        // Written again as this version writes it: the same bytes for a record of its own, and
        // the columns added since for one an older version wrote.
        const ReadStep step = format.read(bytes, c.start);
        written = format.write(out, {step.position, step.domain, step.answer});
    }
    if (!written || !out.commit()) {
        // errno is taken before cancelWriting can change it; cancelling drops the file written
        // beside, so the old one stays.
        const int error = errno;
        out.cancelWriting();
        return BatchTexts::cannotWrite(shown, FileAccess::failureReason(path, error, true));
    }
    return {};
}
