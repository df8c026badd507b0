#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Text files in the Chinese ANSI code page, code page 936, byte for byte: its one single-byte
// extra, 0x80 for the euro sign, and its double-byte characters, which GB18030 shares. For
// every other character GB18030's four-byte forms are used, so nothing typed or imported is
// lost.
namespace AnsiText {

// The whole buffer as text. Bytes that form no character become U+FFFD, one each, and a
// character cut off at the end of the buffer shows as U+FFFD too; nothing is dropped.
// A byte-order mark is not special: its bytes decode like any others.
QString decode(QByteArrayView bytes);
// The same text as UTF-8. A buffer of ASCII only is returned as it is, without a copy.
QByteArray decodeToUtf8(const QByteArray &bytes);
QByteArray encode(QStringView text);
// Appends the bytes of text to out, keeping the room out already has.
void appendEncoded(QStringView text, QByteArray &out);

} // namespace AnsiText
