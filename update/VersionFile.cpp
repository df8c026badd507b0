#include "update/VersionFile.h"

namespace VersionFile {

QString versionValue(QStringView body)
{
    const qsizetype key = body.indexOf(kKey);
    if (key < 0)
        return {};
    QStringView piece = body.sliced(key + kKey.size());
    const qsizetype nextKey = piece.indexOf(kKey);
    if (nextKey >= 0)
        piece = piece.first(nextKey);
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
