#include "update/VersionFile.h"

#include "platform/TextPiece.h"

namespace VersionFile {

QString versionValue(QStringView body)
{
    const QStringView piece = pieceAfter(body, kKey);
    const qsizetype bar = piece.indexOf(u'|');
    return bar < 0 ? QString() : piece.first(bar).toString();
}

Verdict judge(QStringView body)
{
    // An answer without the key is an error page or a portal's login page, not a version file.
    if (body.isEmpty() || !body.contains(kKey))
        return {Verdict::Failed, {}};
    QString version = versionValue(body);
    const Verdict::Kind kind = version == kThisVersion ? Verdict::Current : Verdict::Newer;
    return {kind, std::move(version)};
}

} // namespace VersionFile
