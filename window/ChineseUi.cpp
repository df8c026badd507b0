/*
 * Loads Qt's own Simplified Chinese translations into the application, and builds the list font
 * from whichever preferred Chinese families the system has installed, in the preferred order.
 */
#include "window/ChineseUi.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

using namespace Qt::StringLiterals;

namespace {
constexpr QStringView kListFamilies[] = {
    u"微软雅黑",
    u"Microsoft YaHei",
    u"Noto Sans CJK SC",
    u"Source Han Sans SC",
    u"WenQuanYi Micro Hei",
    u"WenQuanYi Zen Hei",
    u"Droid Sans Fallback",
};
constexpr qreal kListPointSize = 9.75;
} // namespace

bool installChineseTranslations(QApplication &app)
{
    // Parented to the application, which then owns it; a failed load deletes it at once rather
    // than leaving it unused.
    auto *translator = new QTranslator(&app);
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    // With the prefix and separator, Qt looks for files such as qtbase_zh_CN in its translations
    // folder.
    if (!translator->load(chinese, u"qtbase"_s, u"_"_s,
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QApplication::installTranslator(translator);
}

QFont chineseListFont()
{
    QFont font;
    const QStringList installed = QFontDatabase::families();
    QStringList families;
    for (QStringView family : kListFamilies) {
        if (installed.contains(family.toString()))
            families.append(family.toString());
    }
    // With none of the families installed, the default family stays; size and style are still set.
    if (!families.isEmpty())
        font.setFamilies(families);
    font.setPointSizeF(kListPointSize);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    return font;
}
