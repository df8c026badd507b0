#include "domains/ExportWriter.h"

#include "domains/DomainListModel.h"
#include "platform/AnsiText.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
constexpr QStringView kLineEnd = u"\r\n";
constexpr QStringView kSeparator = u"----";
} // namespace

QString exportBlock(const DomainListModel &model, bool startOnNewLine)
{
    return exportBlockPiece(model, 1, model.count(), startOnNewLine, true);
}

QString exportBlockPiece(const DomainListModel &model, int first, int last, bool startOnNewLine,
                         bool withTrailer)
{
    const int rows = model.count();
    const QString trailer =
        withTrailer ? kLineEnd % u"共:"_s % QString::number(rows) % u"个域名"_s % kLineEnd
                    : QString();
    // UTF-8 never takes fewer bytes than UTF-16 takes code units, so the rows' bytes bound the
    // block, and the cells are decoded straight into it without a string per cell.
    qsizetype bound = trailer.size() + kLineEnd.size();
    for (int position = first; position <= last; ++position) {
        const DomainRow &row = model.row(position);
        bound += row.utf8(Column::ym).size() + row.utf8(Column::bei).size() + kSeparator.size() +
                 kLineEnd.size();
    }
    QString block(bound, Qt::Uninitialized);
    QChar *out = block.data();
    const auto put = [&out](QStringView text) {
        std::copy(text.begin(), text.end(), out);
        out += text.size();
    };
    // A domain that begins with U+FEFF keeps it.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    if (startOnNewLine)
        put(kLineEnd);
    for (int position = first; position <= last; ++position) {
        const DomainRow &row = model.row(position);
        out = utf8.appendToBuffer(out, row.utf8(Column::ym));
        put(kSeparator);
        out = utf8.appendToBuffer(out, row.utf8(Column::bei));
        put(kLineEnd);
    }
    put(trailer);
    block.truncate(out - block.constData());
    return block;
}

bool endsInsideLine(const QString &path)
{
    QFile file(path);
    QString reason;
    if (!AnsiText::openRegularFile(file, QIODevice::ReadOnly, reason) || file.size() == 0)
        return false;
    // GB18030 never uses CR or LF inside a character, so the last two bytes tell.
    const qint64 tail = qMin<qint64>(file.size(), 2);
    if (!file.seek(file.size() - tail))
        return false;
    const QByteArray last = file.read(tail);
    return !last.endsWith('\r') && !last.endsWith("\r\n");
}

QString appendInOnePiece(const QString &path, QByteArrayView bytes)
{
    bool given = false;
    return appendInOnePiece(path, [&]() -> QByteArray {
        if (given)
            return {};
        given = true;
        // The caller's bytes, borrowed for the one write.
        return QByteArray::fromRawData(bytes.data(), bytes.size());
    });
}

QString appendInOnePiece(const QString &path, const std::function<QByteArray()> &nextPart)
{
    const bool existed = QFileInfo::exists(path);
    QFile file(path);
    QString reason;
    if (!AnsiText::openRegularFile(file, QIODevice::Append | QIODevice::Unbuffered, reason)) {
        // The open may have made the file before it failed; a file that was not there goes.
        if (!existed && QFileInfo(path).isFile())
            QFile::remove(path);
        return u"导出失败，无法打开文件“"_s % AnsiText::displayPath(path) % u"”："_s % reason %
               u".."_s;
    }
    const qint64 oldSize = file.size();
    bool written = true;
    for (QByteArray part = nextPart(); written && !part.isEmpty(); part = nextPart())
        written = file.write(part.constData(), part.size()) == part.size();
    written = written && file.flush();
    if (!written)
        reason = AnsiText::failureReason(path, file, true);
    file.close();
    if (written && file.error() != QFileDevice::NoError) {
        written = false;
        reason = AnsiText::failureReason(path, file, true);
    }
    if (written)
        return {};

    // Leave no partial block behind: the file goes back to what it was.
    const bool restored =
        existed ? QFile::resize(path, oldSize) : !QFile::exists(path) || QFile::remove(path);
    if (!restored)
        reason += u"，文件也未能恢复原样"_s;
    return u"导出失败，写入文件“"_s % AnsiText::displayPath(path) % u"”时出错："_s % reason %
           u".."_s;
}

QString appendExport(const DomainListModel &model, const QString &path)
{
    return appendInOnePiece(path, AnsiText::encode(exportBlock(model, endsInsideLine(path))));
}
