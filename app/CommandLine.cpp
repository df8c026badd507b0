/*
 * Describes every option once, in the kOptions table, and derives from it the parser's options,
 * the help text and the error messages, each filtered by which program is running.
 * parseCommandLine registers the options the program takes, parses the arguments, then picks an
 * action: exit after help or version, list sources, check one domain, run a batch, or open the
 * window. Each failed check goes through usageError, which prints the message and the usage to err
 * and returns an Exit result with the usage-error status. readBatchOptions and readAddresses fill
 * the result's batch settings and addresses, and descriptionOf puts the current limits into the
 * help.
 */
#include "app/CommandLine.h"

#include "lookup/RefusalStatuses.h"
#include "platform/Program.h"
#include "platform/VersionText.h"

#include <QCommandLineParser>
#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>
#include <initializer_list>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The group decides both whether a program takes an option (see takes) and which help section
// lists it.
enum class Group {
    Address,
    WindowAddress, // the window's program only: the addresses of the update check and the forum
    BatchSwitch,   // the window's program only: --batch FILE
    Batch,
    Source,     // batch runs and the checks of sources
    SourceTool, // the command-line program only: --sources and --check
    General,
    Qt, // the window's program only
};

struct OptionEntry
{
    // For example, "h,help" gives -h and --help. namesOf splits the list, and the first name is
    // the one used in messages.
    QStringView names; // comma-separated
    // Empty for a flag that takes no value.
    QStringView valueName;
    Group group;
    // Empty for Qt's options, which are hidden from the help.
    QStringView description;
};

// Qt's own options for the window (-platform, -style, ...) pass through to the application
// object, which reads them itself; they are accepted here so that they are not unknown.
constexpr OptionEntry kOptions[] = {
    {u"lookup-host", u"主机", Group::Address,
     u"备案查询网站的主机，可带 :端口（优先于环境变量 BEIAN_LOOKUP_HOST）"},
    {u"update-host", u"主机", Group::WindowAddress,
     u"更新服务器的主机，可带 :端口（优先于环境变量 BEIAN_UPDATE_HOST）"},
    {u"forum-url", u"地址", Group::WindowAddress,
     u"官方论坛的完整地址，http 或 https（优先于环境变量 BEIAN_FORUM_URL）"},
    {u"batch", u"文件", Group::BatchSwitch,
     u"不开窗口，查询文件中的每一行（每行一个域名）；“-”表示标准输入"},
    {u"output", u"文件", Group::Batch,
     u"把结果逐行写入此文件（也可以是管道），每秒至少写入磁盘一次（默认写到标准输出）；"
     u"文件已有内容时须加 --append 或 --resume"},
    {u"format", u"格式", Group::Batch,
     u"结果格式：block（与“导出数据”相同）、csv 或 jsonl；不指定时按 --output 的扩展名"
     u"（.csv、.jsonl、.ndjson），其余用 block"},
    {u"encoding", u"编码", Group::Batch,
     u"结果的编码：gbk 或 utf-8（默认：block 写文件用 gbk，其余用 utf-8；jsonl 总是 utf-8）"},
    {u"input-encoding", u"编码", Group::Batch,
     u"输入的编码：auto（默认：按字节顺序标记，或有效的 UTF-8，否则 GBK）、gbk 或 utf-8"},
    {u"resume",
     {},
     Group::Batch,
     u"接着 --output 文件中上次的结果查询：已得到结论（已备案、未备案、备案已被删除）的行不再查询"
     u"（csv 或 jsonl）"},
    {u"append",
     {},
     Group::Batch,
     u"把这次的结果追加在 --output 文件已有的内容之后（不加此项时，已有内容的文件不会被写入）"},
    {u"jobs", u"N", Group::Batch, u"同时进行的查询数，1 到 {jobs}（默认 1）"},
    {u"delay", u"毫秒", Group::Batch, u"两次请求开始之间至少间隔的毫秒数（默认 0）"},
    {u"retries", u"N", Group::Batch,
     u"未取得页面或被网站拒绝（{refusals}）的域名最多再查询 N 次（默认 2）"},
    {u"timeout", u"秒", Group::Batch, u"一次查询多少秒收不到数据即算失败（默认 30）"},
    {u"max-time", u"秒", Group::Batch,
     u"一次查询最多用时多少秒，即使数据一直在缓慢到达（默认为 --timeout 的 {maxTimeTimes} 倍）"},
    {u"quiet", {}, Group::Batch, u"不显示进度和汇总"},
    {u"source", u"名称|文件", Group::Source,
     u"向哪个来源查询：来源名称（在来源文件夹中找“名称.conf”）、来源文件的路径，或内置的 page；"
     u"可多次给出（不给出时取环境变量 BEIAN_SOURCES，以逗号分隔；都没有时用 page）"},
    {u"sources", {}, Group::SourceTool, u"列出能找到的来源及其出处，然后退出"},
    {u"check", u"域名", Group::SourceTool,
     u"只用 --source 的来源查询这一个域名，显示地址、HTTP 状态、如何读懂应答和结论，然后退出"},
    {u"h,help", {}, Group::General, u"显示本帮助并退出"},
    {u"v,version", {}, Group::General, u"显示版本并退出"},
    {u"platform", u"x", Group::Qt, {}},
    {u"platformpluginpath", u"x", Group::Qt, {}},
    {u"platformtheme", u"x", Group::Qt, {}},
    {u"plugin", u"x", Group::Qt, {}},
    {u"style", u"x", Group::Qt, {}},
    {u"stylesheet", u"x", Group::Qt, {}},
    {u"display", u"x", Group::Qt, {}},
    {u"qwindowgeometry", u"x", Group::Qt, {}},
    {u"qwindowtitle", u"x", Group::Qt, {}},
    {u"qwindowicon", u"x", Group::Qt, {}},
    {u"reverse", {}, Group::Qt, {}},
    {u"widgetcount", {}, Group::Qt, {}},
};

QString programName(ProgramKind program)
{
    return (program == ProgramKind::Window ? Program::kName : Program::kCliName).toString();
}

// The window's usage has two forms, opening the window or running --batch. The command-line
// program has only the batch form.
QString usage(ProgramKind program)
{
    if (program == ProgramKind::CommandLine) {
        return u"用法："_s % Program::kCliName %
               u" 文件|- [--output 文件] [--format block|csv|jsonl] [--jobs N] ...\n"_s;
    }
    return u"用法："_s % Program::kName %
           u" [--lookup-host 主机] [--update-host 主机] [--forum-url 地址]\n"
           u"      "_s %
           Program::kName %
           u" --batch 文件 [--output 文件] [--format block|csv|jsonl] [--jobs N] ...\n"_s;
}

// Whether the program takes the option at all.
bool takes(ProgramKind program, const OptionEntry &entry)
{
    // The window takes every option except --sources and --check. The command-line program drops
    // --batch, the window-only addresses and Qt's options.
    if (program == ProgramKind::Window)
        return entry.group != Group::SourceTool;
    return entry.group != Group::BatchSwitch && entry.group != Group::WindowAddress &&
           entry.group != Group::Qt;
}

QStringList namesOf(const OptionEntry &entry)
{
    return entry.names.toString().split(u',');
}

// Matches any of an entry's names, so "h" finds help. Returns nullptr for a name not in the table.
const OptionEntry *entryNamed(QStringView name)
{
    for (const OptionEntry &entry : kOptions) {
        if (namesOf(entry).contains(name))
            return &entry;
    }
    return nullptr;
}

// One-letter names get one dash and the others two, followed by the value name in angle brackets.
// For example: "-h, --help" or "--jobs <N>".
QString optionLabel(const OptionEntry &entry)
{
    QStringList labels;
    for (const QString &name : namesOf(entry))
        labels << (name.size() == 1 ? u"-"_s : u"--"_s) + name;
    QString label = labels.join(u", "_s);
    if (!entry.valueName.isEmpty())
        label += u" <"_s + entry.valueName.toString() + u'>';
    return label;
}

// The statuses the run takes as refusals, for the help: every one, or in brief with the
// server errors as one "5xx".
QString refusalStatusesText(bool brief)
{
    QStringList names;
    for (const int status : kRefusalStatuses) {
        const QString name = brief && status >= 500 ? u"5xx"_s : QString::number(status);
        if (!names.contains(name))
            names << name;
    }
    return names.join(u"、"_s);
}

// A description's "{jobs}" is the most jobs a run can have, "{refusals}" the refusal statuses
// in brief, "{maxTimeTimes}" how many timeouts a lookup may take at most unless told.
QString descriptionOf(const OptionEntry &entry)
{
    // Each placeholder is replaced on every call, so the help always shows the current limits.
    QString text = entry.description.toString();
    text.replace(u"{jobs}"_s, QString::number(BatchOptions::kMostJobs));
    text.replace(u"{refusals}"_s, refusalStatusesText(true));
    text.replace(u"{maxTimeTimes}"_s, QString::number(BatchOptions::kMaxTimeInTimeouts));
    return text;
}

// The options of these groups that the program takes, in the table's order.
QString optionsOfGroups(ProgramKind program, std::initializer_list<Group> groups)
{
    QString text;
    for (const OptionEntry &entry : kOptions) {
        if (std::find(groups.begin(), groups.end(), entry.group) == groups.end() ||
            !takes(program, entry))
            continue;
        const QString label = optionLabel(entry);
        // Chinese value names are two columns wide each; pad by display width.
        int width = 0;
        // Code points from U+1100 up count as two columns, and the description starts at column
        // 26, after at least two spaces. For example, "--jobs <N>" is 10 wide and gets 16 spaces;
        // "--output <文件>" is 15 wide and gets 11.
        for (QChar c : label)
            width += c.unicode() >= 0x1100 ? 2 : 1;
        text += u"  "_s + label + QString(qMax(2, 26 - width), u' ') + descriptionOf(entry) + u'\n';
    }
    return text;
}

struct UsageError
{
    QString message;
};

// On a bad or out-of-range value, sets error and returns 0, so the caller must look at error
// before using the value. For example, --jobs 0 fails against the range 1 to kMostJobs.
int intValue(const QCommandLineParser &parser, QStringView name, int low, int high,
             std::optional<UsageError> &error)
{
    const QString text = parser.value(name.toString());
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < low || value > high) {
        error = UsageError{u"选项 --%1 的值“%2”无效，应为 %3 到 %4 之间的整数"_s.arg(
            name.toString(), text, QString::number(low), QString::number(high))};
        return 0;
    }
    return value;
}

// Why the parser refused the arguments, in Chinese (Qt's own words are English).
QString parseFailure(ProgramKind program, const QCommandLineParser &parser)
{
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        const QString name = unknown.constFirst();
        // The command-line program neither checks for updates nor opens the forum; an address
        // for them would be taken in silence and never used.
        if (const OptionEntry *entry = entryNamed(name);
            entry && entry->group == Group::WindowAddress) {
            return u"选项 --%1 只能用于窗口程序 %2，%3 不接受此选项"_s.arg(name, Program::kName,
                                                                           programName(program));
        }
        if (const OptionEntry *entry = entryNamed(name);
            entry && entry->group == Group::SourceTool) {
            return u"选项 --%1 只能用于命令行程序 %2"_s.arg(name, Program::kCliName);
        }
        return u"未知选项：%1%2"_s.arg(name.size() == 1 ? u"-"_s : u"--"_s, name);
    }
    // "Missing value after '--batch'."
    static const QRegularExpression quoted(u"'([^']*)'"_s);
    const QRegularExpressionMatch match = quoted.match(parser.errorText());
    if (match.hasMatch())
        return u"选项 %1 缺少取值"_s.arg(match.captured(1));
    return u"命令行有误"_s;
}

// Looks only at address options the program takes and the user set. The value is trimmed and
// stored at the index of its kind. The first unusable value ends the read with an error.
std::optional<UsageError> readAddresses(ProgramKind program, const QCommandLineParser &parser,
                                        Addresses::Given &given)
{
    for (Addresses::Which which : Addresses::kAll) {
        const QString option = Addresses::optionName(which);
        const OptionEntry *entry = entryNamed(option);
        if (!entry || !takes(program, *entry) || !parser.isSet(option))
            continue;
        // Given twice, the last one counts.
        const QString value = parser.values(option).constLast().trimmed();
        const QString problem = Addresses::problemWith(which, value);
        // A value the user typed and got wrong is not quietly replaced by another address.
        if (!problem.isEmpty())
            return UsageError{u"选项 --%1 的值“%2”不能使用：%3"_s.arg(option, value, problem)};
        given[static_cast<size_t>(which)] = value;
    }
    return std::nullopt;
}

// Matching ignores case, and "utf8" counts as utf-8. "auto" is accepted only when automatic is
// true. On false, encoding is left unchanged.
bool encodingNamed(const QString &value, bool automatic, BatchOptions::Encoding &encoding)
{
    const QString name = value.toLower();
    if (name == u"gbk")
        encoding = BatchOptions::Encoding::Gbk;
    else if (name == u"utf-8" || name == u"utf8")
        encoding = BatchOptions::Encoding::Utf8;
    else if (automatic && name == u"auto")
        encoding = BatchOptions::Encoding::Default;
    else
        return false;
    return true;
}

// Format is settled before encoding, because jsonl rules out GBK. Without --format, the output's
// extension decides: for example, "OUT.NDJSON" gives jsonl. Any other name leaves the format as it
// was in batch.
std::optional<UsageError> readBatchOptions(const QCommandLineParser &parser, BatchOptions &batch)
{
    std::optional<UsageError> error;
    batch.output = parser.value(u"output"_s);
    if (parser.isSet(u"output"_s) && batch.output.isEmpty())
        return UsageError{u"选项 --output 的文件名为空"_s};

    if (parser.isSet(u"format"_s)) {
        const QString format = parser.value(u"format"_s).toLower();
        if (format == u"block")
            batch.format = BatchOptions::Format::Block;
        else if (format == u"csv")
            batch.format = BatchOptions::Format::Csv;
        else if (format == u"jsonl")
            batch.format = BatchOptions::Format::Jsonl;
        else
            return UsageError{u"选项 --format 的值“%1”无效，应为 block、csv 或 jsonl"_s.arg(
                parser.value(u"format"_s))};
    }
    // Standard output has an empty name, so it keeps the format already in batch.
    if (!parser.isSet(u"format"_s)) {
        // The output's name says what it holds.
        const QString name = batch.output.toLower();
        if (name.endsWith(u".csv"))
            batch.format = BatchOptions::Format::Csv;
        else if (name.endsWith(u".jsonl") || name.endsWith(u".ndjson"))
            batch.format = BatchOptions::Format::Jsonl;
    }
    if (parser.isSet(u"encoding"_s)) {
        if (!encodingNamed(parser.value(u"encoding"_s), false, batch.encoding)) {
            return UsageError{u"选项 --encoding 的值“%1”无效，应为 gbk 或 utf-8"_s.arg(
                parser.value(u"encoding"_s))};
        }
        if (batch.format == BatchOptions::Format::Jsonl &&
            batch.encoding == BatchOptions::Encoding::Gbk)
            return UsageError{u"jsonl 格式总是 UTF-8，不能用 --encoding gbk"_s};
    }
    if (parser.isSet(u"input-encoding"_s) &&
        !encodingNamed(parser.value(u"input-encoding"_s), true, batch.inputEncoding)) {
        return UsageError{u"选项 --input-encoding 的值“%1”无效，应为 auto、gbk 或 utf-8"_s.arg(
            parser.value(u"input-encoding"_s))};
    }
    batch.resume = parser.isSet(u"resume"_s);
    batch.append = parser.isSet(u"append"_s);
    // The resume checks need the format already settled, as block output cannot be resumed.
    if (batch.resume && batch.append)
        return UsageError{u"--append 与 --resume 不能同时使用：--append 在文件末尾另起一次查询，"
                          u"--resume 接着文件中上次的查询"_s};
    if (batch.resume && batch.output.isEmpty())
        return UsageError{u"--resume 需要用 --output 指定上次的结果文件"_s};
    if (batch.resume && batch.format == BatchOptions::Format::Block) {
        return UsageError{
            u"--resume 只能接着 csv 或 jsonl 格式的结果查询（block 格式看不出每行的结论）"_s};
    }
    // intValue overwrites error, so each later number is read only while no error is set, and the
    // first bad value is the one reported. The delay limit of 24 h in milliseconds is 86,400,000,
    // which fits in an int.
    if (parser.isSet(u"jobs"_s))
        batch.jobs = intValue(parser, u"jobs", 1, BatchOptions::kMostJobs, error);
    if (!error && parser.isSet(u"delay"_s))
        batch.delayMs = intValue(parser, u"delay", 0, 24 * 3600 * 1000, error);
    if (!error && parser.isSet(u"retries"_s))
        batch.retries = intValue(parser, u"retries", 0, 100, error);
    if (!error && parser.isSet(u"timeout"_s))
        batch.timeoutSeconds = intValue(parser, u"timeout", 1, 24 * 3600, error);
    if (!error && parser.isSet(u"max-time"_s))
        batch.maxTimeSeconds = intValue(parser, u"max-time", 1, 7 * 24 * 3600, error);
    batch.quiet = parser.isSet(u"quiet"_s);
    return error;
}

// Prints "program: message", the usage and a pointer to --help, and flushes so the text appears
// before the program exits.
CommandLine usageError(ProgramKind program, const QString &message, QTextStream &err)
{
    err << programName(program) << u"："_s << message << u'\n' << usage(program) << u"运行“"_s
        << programName(program) << u" --help”查看全部选项。\n"_s;
    err.flush();
    CommandLine result;
    result.action = CommandLine::Action::Exit;
    result.exitStatus = ExitStatus::UsageError;
    return result;
}

} // namespace

// The sections follow the groups: addresses, batch mode, sources and general options, then fixed
// notes on input, verdicts, rate limits and exit status. The window's help also lists --batch and
// describes the window.
QString commandLineHelp(ProgramKind program)
{
    const bool window = program == ProgramKind::Window;
    const QString name = programName(program);
    QString text = usage(program);
    if (window) {
        text += u"\nKorvane域名备案批量查询器：查询域名是否有 ICP 备案及其备案号。\n"
                u"不带 --batch 时打开窗口；带 --batch 时不开窗口（也不需要图形界面），\n"
                u"逐行查询文件中的域名，按列表顺序输出结果。\n"_s;
        text += u"\n地址（窗口和批量模式通用；依次取命令行、环境变量、内置地址）：\n"_s;
    } else {
        text += u"\nKorvane域名备案批量查询器的命令行程序：不开窗口，也不需要图形界面，\n"
                u"逐行查询文件（“-”为标准输入）中的域名是否有 ICP 备案，按列表顺序输出结果。\n"
                u"与 "_s %
                Program::kName % u" --batch 完全相同。\n"_s;
        text += u"\n地址（依次取命令行、环境变量、内置地址）：\n"_s;
    }
    text += optionsOfGroups(program, {Group::Address, Group::WindowAddress});
    text += u"  "_s + Addresses::buildDefaultsText() + u'\n';
    text += u"\n批量模式：\n"_s;
    if (window)
        text += optionsOfGroups(program, {Group::BatchSwitch});
    text += optionsOfGroups(program, {Group::Batch});
    text += u"\n来源（来源文件放在 ~/.config/beian-batch/sources/、/etc/beian-batch/sources/ "
            u"或安装的 share/beian-batch/sources/）：\n"_s;
    text += optionsOfGroups(program, {Group::Source, Group::SourceTool});
    text += u"\n其他：\n"_s;
    text += optionsOfGroups(program, {Group::General});
    text += u"\n输入：空行跳过，每行前后的空白去掉；网址只取其中的主机名"
            u"（http://www.example.com/a 查询 www.example.com）；\n"
            u"不可能是主机名的行（中间有空白、有主机名不能有的字符）不查询，结论为“无效”；\n"
            u"重复的域名只查询一次，结果写在它出现的每一行。\n"
            u"\n结论：已备案、未备案、备案已被删除、未知（页面上没有可读的结论）、"
            u"未取得页面、无效、未查询。\n"
            u"未取得页面的原因：超时、连接被拒绝、无法解析主机名、连接中断、页面过大、"
            u"重定向过多、HTTP 状态（如 HTTP 503）。\n"
            u"csv 在查询表的四列之后有 结论、原因、尝试次数、查询时间（UTC）；写文件且用 UTF-8 时"
            u"以字节顺序标记开头；\n以 =、+、-、@ 开头的单元格前加 '。jsonl 每行一个对象，键为 "
            u"position、domain、verdict、number、status、reason、attempts、checked_at。\n"_s;
    text +=
        u"\n限速：网站回答 "_s + refusalStatusesText(false) +
        u" 时不算取得页面，按 --retries 重试，"
        u"\n不早于它的 Retry-After；回答 429 或 503 时整个查询放慢：Retry-After 之前不开始新请求，"
        u"\n请求间隔至少加倍且至少 1 秒（最多 60 秒），之后随着正常的回答逐步回到 --delay。\n"
        u"\n退出状态：0 每个域名都得到了结论（已备案、未备案或备案已被删除）；\n"
        u"3 有域名未知、未取得页面、无效或未查询；2 命令行有误（或没有设置备案查询网站，"
        u"\n输出文件正被另一次查询写入，或已有内容却没有 --append 或 --resume）；"
        u"\n1 "
        u"无法读取输入或无法写出结果（包括标准输入已关闭、输出文件所在的文件夹不能新建文件）。\n"
        u"Ctrl+C、SIGTERM 或 SIGHUP：不再开始新的查询，等进行中的查询结束后写出全部结果；\n"
        u"再收到一次则立即取消进行中的查询并写出。每一行查完（且它之前的行都已查完）即写入"
        u"\n输出文件，每秒至少写入磁盘一次；中断后用同样的命令加 --resume 接着查询。\n"
        u"\n输出文件：同一时间只能有一次查询写入同一个文件；已有内容的文件须加 --append"
        u"（在末尾另起一次查询）\n或 --resume（接着上次的查询）。输入和输出也可以是管道"
        u"（<(命令)、>(命令) 或 mkfifo 建的管道），\n结果按列表顺序写出；管道不能 --resume。\n"_s;
    text += window ? u"\n例："_s % name %
                         u" --batch 域名.txt --output 结果.txt --jobs 4 --delay 200\n"_s
                   : u"\n例："_s % name % u" 域名.txt --output 结果.txt --jobs 4 --delay 200\n"_s;
    return text;
}

// Qt's options are added even though Qt reads them itself, so the parser does not reject them as
// unknown.
CommandLine parseCommandLine(ProgramKind program, const QStringList &arguments, QTextStream &out,
                             QTextStream &err)
{
    const bool window = program == ProgramKind::Window;
    QCommandLineParser parser;
    // Qt's own options are written with one dash (-platform offscreen).
    if (window)
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const OptionEntry &entry : kOptions) {
        if (!takes(program, entry))
            continue;
        QCommandLineOption option(namesOf(entry), descriptionOf(entry), entry.valueName.toString());
        // Accepted but kept out of --help.
        if (entry.group == Group::Qt)
            option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }

    if (!parser.parse(arguments))
        return usageError(program, parseFailure(program, parser), err);
    const QStringList positional = parser.positionalArguments();
    // The window takes no positional argument, and the command-line program takes one, the input
    // file. The first extra argument is the one named.
    if (positional.size() > (window ? 0 : 1))
        return usageError(program, u"多余的参数：%1"_s.arg(positional.at(window ? 0 : 1)), err);
    // Help and version are answered before any value is checked, so a bad value elsewhere does not
    // block them.
    if (parser.isSet(u"help"_s)) {
        out << commandLineHelp(program);
        out.flush();
        return {CommandLine::Action::Exit, ExitStatus::Success, {}, {}, {}, {}};
    }
    if (parser.isSet(u"version"_s)) {
        out << programName(program) << u' ' << currentVersionNumber() << u'\n';
        out.flush();
        return {CommandLine::Action::Exit, ExitStatus::Success, {}, {}, {}, {}};
    }

    CommandLine result;
    result.sources = parser.values(u"source"_s);
    // A --source given with an empty value is rejected rather than skipped.
    if (result.sources.contains(QString()))
        return usageError(program, u"选项 --source 的值为空"_s, err);
    // Only the command-line program has the source tools, and they take no input file.
    if (!window && (parser.isSet(u"sources"_s) || parser.isSet(u"check"_s))) {
        if (parser.isSet(u"sources"_s) && parser.isSet(u"check"_s))
            return usageError(program, u"--sources 与 --check 不能同时使用"_s, err);
        if (!positional.isEmpty())
            return usageError(program, u"多余的参数：%1"_s.arg(positional.constFirst()), err);
        if (parser.isSet(u"sources"_s)) {
            result.action = CommandLine::Action::ListSources;
        } else {
            result.action = CommandLine::Action::CheckSource;
            result.checkDomain = parser.value(u"check"_s).trimmed();
            if (result.checkDomain.isEmpty())
                return usageError(program, u"选项 --check 的域名为空"_s, err);
            // The time limits apply to the check's one fetch.
            if (const std::optional<UsageError> error = readBatchOptions(parser, result.batch))
                return usageError(program, error->message, err);
        }
    } else if (!window || parser.isSet(u"batch"_s)) {
        result.action = CommandLine::Action::Batch;
        if (window)
            result.batch.input = parser.value(u"batch"_s);
        else if (positional.isEmpty())
            return usageError(program, u"缺少要查询的文件（“-”为标准输入）"_s, err);
        else
            result.batch.input = positional.constFirst();
        if (result.batch.input.isEmpty())
            return usageError(program, window ? u"选项 --batch 的文件名为空"_s : u"文件名为空"_s,
                              err);
        if (const std::optional<UsageError> error = readBatchOptions(parser, result.batch))
            return usageError(program, error->message, err);
    } else {
        // The window without --batch opens the window, so any batch option given with it is a
        // usage error.
        for (const OptionEntry &entry : kOptions) {
            const QString name = namesOf(entry).constFirst();
            // The window asks the sources too; the batch options are the batch mode's alone.
            if (entry.group == Group::Batch && parser.isSet(name))
                return usageError(program, u"选项 --%1 只能与 --batch 一起使用"_s.arg(name), err);
        }
    }
    // Addresses are read for every action that does not exit at once, including the window and the
    // source tools.
    if (const std::optional<UsageError> error = readAddresses(program, parser, result.addresses))
        return usageError(program, error->message, err);
    err.flush();
    return result;
}
