#pragma once

#include <QByteArray>
#include <QString>

// Turns the bytes of a page into text, deciding the character set as browsers do: a byte-order
// mark (UTF-8, UTF-16 LE or BE) first, then the charset of the Content-Type header, then the
// HTML meta charset, then UTF-8. Every label of the GB2312/GBK family is read as GB18030.
QString decodePage(const QByteArray &body, const QByteArray &contentType);
