#include "lookup/PageDecoding.h"

#include <QList>
#include <QStringDecoder>

#include <optional>

namespace {

// Chinese sites often label GBK pages "gb2312" while using characters only GBK has. As in
// browsers, every label of that family is read with GB18030, which contains all of GBK.
QStringDecoder widenedChineseDecoder(QStringDecoder decoder)
{
    const char *name = decoder.isValid() ? decoder.name() : nullptr;
    if (name && (qstricmp(name, "GB2312") == 0 || qstricmp(name, "GB_2312-80") == 0 ||
                 qstricmp(name, "GBK") == 0)) {
        return QStringDecoder("GB18030");
    }
    return decoder;
}

QByteArray charsetOf(const QByteArray &contentType)
{
    for (const QByteArray &part : contentType.split(';')) {
        const QByteArray param = part.trimmed();
        if (param.size() > 8 && param.first(8).toLower() == "charset=") {
            QByteArray name = param.mid(8).trimmed();
            if (name.size() >= 2 && (name.startsWith('"') || name.startsWith('\'')))
                name = name.mid(1, name.size() - 2);
            return name;
        }
    }
    return {};
}

// The encoding a byte-order mark at the start of the body names. The decoders drop the mark.
std::optional<QStringConverter::Encoding> markedEncoding(const QByteArray &body)
{
    if (body.startsWith("\xef\xbb\xbf"))
        return QStringConverter::Utf8;
    if (body.startsWith("\xff\xfe"))
        return QStringConverter::Utf16LE;
    if (body.startsWith("\xfe\xff"))
        return QStringConverter::Utf16BE;
    return std::nullopt;
}

} // namespace

QString decodePage(const QByteArray &body, const QByteArray &contentType)
{
    if (body.isEmpty())
        return {};
    if (const auto marked = markedEncoding(body))
        return QStringDecoder(*marked).decode(body);
    const QByteArray charset = charsetOf(contentType);
    if (!charset.isEmpty()) {
        QStringDecoder decoder = widenedChineseDecoder(QStringDecoder(charset.constData()));
        if (decoder.isValid())
            return decoder.decode(body);
    }
    QStringDecoder decoder = widenedChineseDecoder(QStringDecoder::decoderForHtml(body));
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Utf8);
    return decoder.decode(body);
}
