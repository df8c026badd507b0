/*
 * Fixed texts, held as views of UTF-16 literals, so keeping one costs nothing until a caller turns
 * it into a QString. kClearTitle takes Program::kMakerTitle instead of a literal of its own, so
 * the clear prompt carries that title.
 */
#pragma once

#include "platform/Program.h"

#include <QStringView>

// What the list operations say in status panel 2 and in their dialogs.
namespace ListTexts {

// The input prompt and the title of its dialog are the same text.
inline constexpr QStringView kAddPrompt = u"请输入域名";
inline constexpr QStringView kAddTitle = u"请输入域名";
inline constexpr QStringView kAddCancelled = u"已取消..";
inline constexpr QStringView kAddEmpty = u"请输入域名..";
inline constexpr QStringView kAddRejected = u"域名不正确,您请检查..";
inline constexpr QStringView kAddDone = u"域名添加成功..";

inline constexpr QStringView kImportTitle = u" 打开文件";
inline constexpr QStringView kImportDoneBefore = u"导入完毕，共导入";
inline constexpr QStringView kImportDoneAfter = u"个域名。";

inline constexpr QStringView kExportTitle = u" 保存数据";
inline constexpr QStringView kExportNothing = u"没有可导出的内容";
inline constexpr QStringView kExportDone = u"保存成功!路径:";

inline constexpr QStringView kTextFiles = u"文本文件(*.txt)";
inline constexpr QStringView kAllFiles = u"所有文件(*.*)";

inline constexpr QStringView kDeleteNoSelection = u"请选择要删除的域名..";
inline constexpr QStringView kDeleteDone = u"删除成功..";

inline constexpr QStringView kClearQuestion = u"确定要清空列表?";
inline constexpr QStringView kClearTitle = Program::kMakerTitle;
inline constexpr QStringView kClearDone = u"列表已清空..";

} // namespace ListTexts
