#pragma once

#include <QByteArrayView>
#include <QString>

#include <functional>

class DomainListModel;
class QFile;

// The block one export adds to a file: per row "domain----number" and a line end, an empty
// line, then "共:" N "个域名" with a line end of its own, so that a later block starts on a
// fresh line. Every line end is CR LF. With startOnNewLine the block first ends the file's
// unfinished last line.
QString exportBlock(const DomainListModel &model, bool startOnNewLine = false);

// A piece of that block: the lines of the rows first to last (1-based), with the leading line
// end and the trailer when asked. The pieces of a list, joined, are its exportBlock, so a
// large list can be written a piece at a time.
QString exportBlockPiece(const DomainListModel &model, int first, int last, bool startOnNewLine,
                         bool withTrailer);

// Whether text appended to the file at path would run into its last line: the file has bytes
// and does not end in a line end (CR LF or a lone CR, as the import reads them).
bool endsInsideLine(const QString &path);

// Appends the block for model to the file at path (created when missing), encoded in the ANSI
// code page, with one write. Returns an empty text on success; otherwise a Chinese sentence
// naming the file and what failed, and the file is exactly as it was before.
QString appendExport(const DomainListModel &model, const QString &path);

// The append itself, for any bytes: one write, and on any failure of opening, writing or
// closing the file is cut back to its old length (or removed again when it is new).
QString appendInOnePiece(const QString &path, QByteArrayView bytes);
// The same for bytes that come in parts: nextPart gives the parts in order, then empty bytes.
// A failure anywhere cuts the file back as above, so the parts land whole or not at all.
QString appendInOnePiece(const QString &path, const std::function<QByteArray()> &nextPart);
