#include "lookup/WireAddress.h"

namespace {

bool mustBeEscaped(unsigned char byte)
{
    return byte <= 0x20 || byte == 0x7f || byte == '#' || byte >= 0x80;
}

} // namespace

QByteArray wireAddress(QStringView url)
{
    const QByteArray utf8 = url.toUtf8();
    // The target starts at the first "/", "?" or "#" after the host; without a scheme there is
    // no host to skip.
    const qsizetype scheme = utf8.indexOf("://");
    qsizetype target = scheme < 0 ? 0 : scheme + 3;
    while (target < utf8.size() && utf8[target] != '/' && utf8[target] != '?' &&
           utf8[target] != '#')
        ++target;

    QByteArray wire = utf8.first(target);
    wire.reserve(utf8.size() + 16);
    constexpr char kHex[] = "0123456789ABCDEF";
    for (qsizetype i = target; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (mustBeEscaped(byte)) {
            wire += '%';
            wire += kHex[byte >> 4];
            wire += kHex[byte & 0xf];
        } else {
            wire += char(byte);
        }
    }
    return wire;
}
