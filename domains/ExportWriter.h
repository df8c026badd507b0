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
// One row's line of the block, "domain----number" and CR LF, and the end of a block of rows:
// an empty line, then "共:" N "个域名" and CR LF.
QString exportBlockLine(QByteArrayView domainUtf8, QByteArrayView numberUtf8);
QString exportBlockTrailer(int rows);

// Whether text appended to the file at path would run into its last line: the file has bytes
// and does not end in a line end (CR LF or a lone CR, as the import reads them).
bool endsInsideLine(const QString &path);

// Appends the block for model to the file at path (created when missing), encoded in the ANSI
// code page, in one piece: it is encoded and written a part at a time, so a huge list needs
// no room for its whole block, but on any failure (running out of memory included) the file
// is cut back. Returns an empty text on success; otherwise a Chinese sentence naming the file
// and what failed, and the file is exactly as it was before.
QString appendExport(const DomainListModel &model, const QString &path);

// Writes bytes to the file being appended to; false when that failed.
using ExportSink = std::function<bool(QByteArrayView bytes)>;

// The append itself: produce hands its bytes to the sink, in as many parts as it likes, and
// returns whether all went well. On any failure of opening, writing or closing, or when
// produce fails or runs out of memory, the file is cut back to its old length (or removed
// again when it is new).
QString appendInOnePiece(const QString &path,
                         const std::function<bool(const ExportSink &)> &produce);
// The same for bytes at hand.
QString appendInOnePiece(const QString &path, QByteArrayView bytes);

// Hands exportBlock's bytes to write, encoded in the ANSI code page (or in UTF-8), a piece at a
// time, so that a huge list is never held whole. Stops early, returning false, when write
// returns false.
bool writeExportBlock(const DomainListModel &model, bool startOnNewLine, bool inCodePage,
                      const ExportSink &write);
