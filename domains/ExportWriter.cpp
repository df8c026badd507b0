#include "domains/ExportWriter.h"

#include "domains/DomainListModel.h"
#include "platform/AnsiText.h"
#include "platform/FileAccess.h"
#include "platform/FileTexts.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <new>

using namespace Qt::StringLiterals;

namespace {
constexpr QStringView kLineEnd = u"\r\n";
constexpr QStringView kSeparator = u"----";
// A block is encoded and written this many characters at a time, so that the export of a huge
// list never holds its whole block in memory.
constexpr qsizetype kPieceChars = qsizetype(1) << 20;

QString trailerOf(int rows)
{
    return kLineEnd % u"共:"_s % QString::number(rows) % u"个域名"_s % kLineEnd;
}

// The characters the block takes at most: UTF-8 never takes fewer bytes than UTF-16 takes
// code units, so the rows' bytes bound it.
qsizetype blockBound(const DomainListModel &model)
{
    qsizetype bound = trailerOf(model.count()).size() + kLineEnd.size();
    for (int position = 1; position <= model.count(); ++position) {
        const DomainRow &row = model.row(position);
        bound += row.utf8(Column::ym).size() + row.utf8(Column::bei).size() + kSeparator.size() +
                 kLineEnd.size();
    }
    return bound;
}

// Hands the block to take in order, in pieces of at most maxChars characters (maxChars holds
// at least the trailer). A cell longer than the room left is split, but never inside a
// character. Stops early, returning false, when take returns false.
template<class Take>
bool forEachPiece(const DomainListModel &model, bool startOnNewLine, qsizetype maxChars,
                  Take &&take)
{
    QString buffer(maxChars, Qt::Uninitialized);
    QChar *const begin = buffer.data();
    QChar *const limit = begin + maxChars;
    QChar *out = begin;
    const auto flush = [&] {
        const bool taken = out == begin || take(QStringView(begin, out));
        out = begin;
        return taken;
    };
    const auto put = [&](QStringView text) {
        if (limit - out < text.size() && !flush())
            return false;
        out = std::copy(text.begin(), text.end(), out);
        return true;
    };
    // A domain that begins with U+FEFF keeps it.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    const auto putUtf8 = [&](QByteArrayView bytes) {
        while (!bytes.isEmpty()) {
            qsizetype part = qMin(limit - out, bytes.size());
            while (part < bytes.size() && part > 0 &&
                   (static_cast<unsigned char>(bytes[part]) & 0xc0) == 0x80)
                --part;
            if (part == 0) {
                if (!flush())
                    return false;
                continue;
            }
            out = utf8.appendToBuffer(out, bytes.first(part));
            bytes = bytes.sliced(part);
        }
        return true;
    };
    if (startOnNewLine && !put(kLineEnd))
        return false;
    for (int position = 1; position <= model.count(); ++position) {
        const DomainRow &row = model.row(position);
        if (!putUtf8(row.utf8(Column::ym)) || !put(kSeparator) || !putUtf8(row.utf8(Column::bei)) ||
            !put(kLineEnd))
            return false;
    }
    return put(trailerOf(model.count())) && flush();
}

} // namespace

QString exportBlockLine(QByteArrayView domainUtf8, QByteArrayView numberUtf8)
{
    return QString::fromUtf8(domainUtf8) % kSeparator % QString::fromUtf8(numberUtf8) % kLineEnd;
}

QString exportBlockTrailer(int rows)
{
    return trailerOf(rows);
}

QString exportBlock(const DomainListModel &model, bool startOnNewLine)
{
    const qsizetype bound = blockBound(model);
    QString block;
    block.reserve(bound);
    forEachPiece(model, startOnNewLine, qMax(bound, qsizetype(64)), [&block](QStringView piece) {
        block += piece;
        return true;
    });
    return block;
}

bool writeExportBlock(const DomainListModel &model, bool startOnNewLine, bool inCodePage,
                      const ExportSink &write)
{
    QByteArray encoded;
    return forEachPiece(model, startOnNewLine, kPieceChars, [&](QStringView piece) {
        encoded.truncate(0);
        if (inCodePage)
            AnsiText::appendEncoded(piece, encoded);
        else
            encoded = piece.toUtf8();
        return write(encoded);
    });
}

bool endsInsideLine(const QString &path)
{
    QFile file(path);
    QString reason;
    if (!FileAccess::openRegularFile(file, QIODevice::ReadOnly, reason) || file.size() == 0)
        return false;
    // GB18030 never uses CR or LF inside a character, so the last two bytes tell.
    const qint64 tail = qMin<qint64>(file.size(), 2);
    if (!file.seek(file.size() - tail))
        return false;
    const QByteArray last = file.read(tail);
    return !last.endsWith('\r') && !last.endsWith("\r\n");
}

QString appendInOnePiece(const QString &path,
                         const std::function<bool(const ExportSink &)> &produce)
{
    using namespace FileTexts;
    const bool existed = QFileInfo::exists(path);
    QFile file(path);
    QString reason;
    if (!FileAccess::openRegularFile(file, QIODevice::Append | QIODevice::Unbuffered, reason)) {
        // The open may have made the file before it failed; a file that was not there goes.
        if (!existed && QFileInfo(path).isFile())
            QFile::remove(path);
        return u"导出失败，无法打开文件“"_s % FileAccess::displayPath(path) % u"”："_s % reason %
               u".."_s;
    }
    const qint64 oldSize = file.size();

    bool written = false;
    try {
        written = produce(
            [&](QByteArrayView bytes) { return FileAccess::writeAll(file, bytes, reason); });
    } catch (const std::bad_alloc &) {
        reason = kOutOfMemory.toString();
    }
    if (written) {
        errno = 0;
        file.close();
        if (file.error() != QFileDevice::NoError) {
            written = false;
            reason = FileAccess::failureReason(path, errno, true);
        }
    }
    if (written)
        return {};
    file.close();

    // Leave no partial block behind: the file goes back to what it was.
    const bool restored =
        existed ? QFile::resize(path, oldSize) : !QFile::exists(path) || QFile::remove(path);
    if (!restored)
        reason += kNotRestored;
    return u"导出失败，写入文件“"_s % FileAccess::displayPath(path) % u"”时出错："_s % reason %
           u".."_s;
}

QString appendInOnePiece(const QString &path, QByteArrayView bytes)
{
    return appendInOnePiece(path, [bytes](const ExportSink &write) { return write(bytes); });
}

QString appendExport(const DomainListModel &model, const QString &path)
{
    const bool startOnNewLine = endsInsideLine(path);
    return appendInOnePiece(path, [&](const ExportSink &write) {
        return writeExportBlock(model, startOnNewLine, true, write);
    });
}
