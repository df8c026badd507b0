/*
 * Holds the Chinese texts about sources. A few inline builders join parts with QStringBuilder's %:
 * a problem in a file, with or without its line, an invalid number with its range, and a source
 * that cannot be found. Fixed messages, folder labels, check labels and source kinds are string
 * views that callers join with names, values and separators. Texts that name a key get it from the
 * caller, e.g. the key, a space, then repeatedKey.
 */
#pragma once

#include <QString>
#include <QStringView>

// The texts about sources: what is wrong with a source file, where a source comes from, and how
// a check read an answer.
namespace SourceTexts {

// "来源文件 PATH 第 N 行：WHAT"
inline QString fileLineProblem(const QString &path, int line, const QString &what)
{
    // Line numbers are the 1-based ones that parse counts.
    return u"来源文件 " % path % u" 第 " % QString::number(line) % u" 行：" % what;
}
// "来源文件 PATH：WHAT", for a file that cannot be read at all.
inline QString fileProblem(const QString &path, const QString &what)
{
    // Used by read when the file cannot be opened or is too large.
    return u"来源文件 " % path % u"：" % what;
}

// At its use, the system's error text follows in parentheses.
inline constexpr QStringView cannotOpen = u"无法读取";
inline constexpr QStringView tooLarge = u"文件过大，来源文件只有几行";
inline constexpr QStringView notUtf8 = u"不是有效的 UTF-8 文本";
inline constexpr QStringView controlCharacter = u"含有控制字符";
inline constexpr QStringView notKeyValue = u"应为“键 = 值”的形式（# 开头的行是注释）";
inline constexpr QStringView emptyValue = u"值为空";
// The before and after parts wrap the unknown key in quotation marks; the list of keys is plain
// text, so a key added to SourceFile.cpp's table needs adding here as well.
inline constexpr QStringView unknownKeyBefore = u"未知的键“";
inline constexpr QStringView unknownKeyAfter =
    u"”，可用的键：url、answer、good、records、domain、number、holder、holder_kind、approved、"
    u"delay、jobs";
// Follows the key's name and a space.
inline constexpr QStringView repeatedKey = u"键重复出现";
inline constexpr QStringView urlWithoutDomain = u"url 中须有 {domain}，标出域名放在哪里";
inline constexpr QStringView urlNotHttp = u"url 须是以 http:// 或 https:// 开头的完整网址";
inline constexpr QStringView unknownKind = u"answer 只能是 page 或 json";
inline constexpr QStringView badGood = u"good 应为“字段:值”的形式，如 code:200";
// Follows the key's name and a full-width colon.
inline constexpr QStringView badPath = u"字段路径不能有空的一节（如“a..b”或以“.”开头、结尾）";
// Named at the first line that holds a json-only key in a page source.
inline constexpr QStringView jsonOnly = u"此键只用于 answer = json 的来源";
inline constexpr QStringView noUrl = u"文件结束，仍没有 url";
inline constexpr QStringView jsonWithoutRecords =
    u"answer = json 的来源须有 records（记录列表的路径）";
inline constexpr QStringView jsonWithoutNumber = u"answer = json 的来源须有 number（备案号的字段）";

// "delay 的值“x”无效，应为 0 到 86400000 之间的整数"
inline QString badNumber(QStringView key, QStringView value, int low, int high)
{
    // The bounds are printed as given: jobs "0" with 1 and 64 names the range 1 to 64.
    return key % u" 的值“" % value % u"”无效，应为 " % QString::number(low) % u" 到 " %
           QString::number(high) % u" 之间的整数";
}

// Finding sources by name.
inline constexpr QStringView pageNeedsHost =
    u"来源 page 是内置的备案查询网站，需要先设置它的主机（--lookup-host 或 BEIAN_LOOKUP_HOST）";
inline QString unknownSource(QStringView name, const QString &placesSearched)
{
    // Ends by pointing the user at --sources, which prints the listing.
    return u"找不到来源“" % name % u"”；找过：" % placesSearched %
           u"。运行 beian-batch-cli --sources 查看可用的来源";
}
// Given for "" and names such as "..", before any folder is searched.
inline constexpr QStringView badSourceName = u"来源名不能为空，也不能以“.”开头";
// The repeated source's name follows the colon directly.
inline constexpr QStringView repeatedSource = u"来源重复：";

// Where sources come from, in the listing of --sources.
inline constexpr QStringView userFolder = u"用户配置";
// The folder labels appear in brackets in the listing, after each source's name and before each
// folder's path.
inline constexpr QStringView systemFolder = u"系统配置";
inline constexpr QStringView installedFolder = u"安装的示例";
inline constexpr QStringView builtIn = u"内置";
inline constexpr QStringView listingHeader = u"可用的来源（同名时前面的优先）：";
inline constexpr QStringView listingNone = u"（没有）";
// The note of a file whose name an earlier source already uses.
inline constexpr QStringView hiddenBy = u"被前面的同名来源遮住，不会用到";
inline constexpr QStringView builtInWithoutHost = u"内置的备案查询网站，尚未设置主机";
inline constexpr QStringView foldersHeader = u"查找来源的文件夹：";
// Appended right after the missing folder's path.
inline constexpr QStringView folderMissing = u"（不存在）";

// How a check read an answer (beian-batch-cli --source NAME --check DOMAIN).
inline constexpr QStringView checkSource = u"来源：";
// Labels that end in a colon come before their value on one line of the check's output.
inline constexpr QStringView checkKind = u"应答类型：";
inline constexpr QStringView checkAddress = u"地址：";
inline constexpr QStringView checkStatus = u"HTTP 状态：";
inline constexpr QStringView checkNoStatus = u"（没有应答）";
inline constexpr QStringView checkNoPage = u"未取得应答：";
inline constexpr QStringView checkBytes = u"应答大小：";
inline constexpr QStringView checkBytesUnit = u" 字节";
inline constexpr QStringView checkGood = u"good 条件：";
inline constexpr QStringView checkGoodMet = u"满足";
inline constexpr QStringView checkGoodUnmet = u"不满足";
inline constexpr QStringView checkGoodNone = u"（未设置，JSON 即可）";
inline constexpr QStringView checkRecords = u"记录数：";
// Together with checkMatchedAfter, wraps the matched record's position.
inline constexpr QStringView checkMatched = u"与域名相符的记录：第 ";
inline constexpr QStringView checkMatchedAfter = u" 条";
inline constexpr QStringView checkNoMatch = u"与域名相符的记录：无";
inline constexpr QStringView checkField = u"  取字段 ";
inline constexpr QStringView checkProblem = u"无法读懂：";
inline constexpr QStringView checkVerdict = u"结论：";
inline constexpr QStringView checkNumber = u"备案号：";
inline constexpr QStringView checkHolder = u"主办单位：";
inline constexpr QStringView checkHolderKind = u"单位性质：";
inline constexpr QStringView checkApproved = u"审核日期：";
inline constexpr QStringView checkNoSources =
    u"没有可用的来源：请用 --source 指定，或设置备案查询网站的主机";

// Why a JSON answer is not understood.
inline constexpr QStringView notJson = u"应答不是 JSON";
// Reasons a JSON answer cannot be read, in the order a reading meets them: not JSON, good
// condition unmet, records missing or not a list, number missing or not text.
inline constexpr QStringView notGood = u"应答不满足 good 条件";
inline constexpr QStringView noRecords = u"没有 records 指定的记录列表";
inline constexpr QStringView recordsNotList = u"records 指定的不是列表";
inline constexpr QStringView numberMissing = u"相符的记录中没有备案号";
inline constexpr QStringView numberNotText = u"相符的记录中备案号不是字符串";

// Source kinds, as the files write them.
inline constexpr QStringView pageKind = u"page";
// Compared exactly with the value of answer in a source file.
inline constexpr QStringView jsonKind = u"json";

} // namespace SourceTexts
