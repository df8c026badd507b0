#pragma once

#include <QByteArray>
#include <QStringView>

// The address a fetch sends, byte for byte. The scheme and host stay as given; the rest (path
// and query) goes out exactly as written, except for what cannot stand in an HTTP request
// target at all: blanks, control characters, "#" and every byte of a non-ASCII character (as
// UTF-8) become %XX with upper-case hex. Nothing is decoded, no "." or ".." segment is
// resolved and nothing after a "#" is dropped, so the server is asked about the text itself.
QByteArray wireAddress(QStringView url);
