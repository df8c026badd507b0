#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

struct Answer;
namespace SourceFile {
struct Read;
}

class DomainListModel;

// Properties that the parsers and writers must keep for every input whatsoever. The libFuzzer
// targets and the replay of the committed corpus run the same checks. A check returns an empty
// text when the input passes, otherwise a sentence saying which property broke.
namespace FuzzChecks {

// One fuzz target: the name of its executable ("fuzz_" + name) and of its corpus folder, and
// the check it runs on each input.
struct Target
{
    QStringView name;
    QString (*check)(QByteArrayView input);
};

const QList<Target> &targets();
// The check of the target with this name, or nullptr.
decltype(Target::check) checkNamed(QStringView name);

// The input as the bytes of an import file: decoded to UTF-8, split into lines, and the lines
// held against the text.
QString importLines(QByteArrayView input);
// Whether `lines` is the way to split the UTF-8 `text`: each line is the text at its place and
// is followed by a line end (CR LF taken whole, else a lone CR); only a non-empty last line may
// run to the end of the text without one, and no text is left over.
QString linesProblem(QByteArrayView text, const QList<QByteArrayView> &lines);

// The input as list rows: NUL bytes separate the cells, which take turns as a row's domain and
// its number (UTF-8). The export block of those rows is held against them.
QString exportBlock(QByteArrayView input);
void fillRows(DomainListModel &model, QByteArrayView input);
// Whether `block` is the export of the rows of `model`: each row's line in order, the empty
// line, the trailer with the row count; read back by the import, one line per row again
// (when no cell holds a CR); and the block survives the trip through the file's encoding.
QString blockProblem(const DomainListModel &model, QStringView block);

// The input as the body of a version file (UTF-8): the version value read from it, and the
// verdict of the update check, held against the body.
QString versionFile(QByteArrayView input);
// Whether `value` can be what the version file `body` names: empty, or text of the body
// without "|" or the key in it that stands right after a key and right before a "|".
QString versionProblem(QStringView body, QStringView value);

// The input as a lookup page (UTF-8) and its classification held against it.
QString classifyPage(QByteArrayView input);
// The registration number that `page` holds, worked out here on its own: the text after the
// first ">" that follows the first "/beianxinxi", up to the next "<", where neither the next
// marker nor a second ">" comes first. Empty when the page holds none.
QString numberOnPage(QStringView page);
// Whether (bei, zt) is the verdict on `page`: "未备案" and "备案已被删除" with "查询完毕"
// exactly when their markers are in the page (the first one first); otherwise the page's
// number with "查询完毕" where it holds one, and "未知" with "查询错误" where it holds none.
QString verdictProblem(QStringView page, const QString &bei, const QString &zt);

// The input as a source file: it gives a source whose address has the domain's place and is
// http or https, with what its kind needs, or an error naming the file and one of its lines.
QString sourceFile(QByteArrayView input);
QString sourceProblem(QByteArrayView input, const SourceFile::Read &read);

// The input as the answer of the registry json source about "a.example": always Registered,
// Unregistered or Unknown, named after the source; Registered only with a number that is one
// line of text; Unregistered only for a JSON document; Unknown only as not understood.
QString jsonAnswer(QByteArrayView input);
QString jsonAnswerProblem(QByteArrayView input, const Answer &answer);

} // namespace FuzzChecks
