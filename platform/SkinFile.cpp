#include "platform/SkinFile.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

QString findSkinFile(const QString &programDir)
{
    const QString besideProgram = programDir + u"/skinh.she"_s;
    if (QFileInfo::exists(besideProgram))
        return besideProgram;
    // The data folder as seen from the folder of the executable, e.g. "../share/beian-batch".
    const QString installed =
        programDir + u'/' + QStringLiteral(BEIAN_SKIN_DIR_FROM_PROGRAM) + u"/skinh.she"_s;
    if (QFileInfo::exists(installed))
        return installed;
    return besideProgram;
}
