#pragma once

#include <QStringView>

// Why a file could not be read or written, as the messages say it. Always Chinese: the
// system's own error texts are English on many systems and never reach the user.
namespace FileTexts {

inline constexpr QStringView kNoSuchFile = u"文件不存在";
inline constexpr QStringView kNoSuchFolder = u"所在的文件夹不存在";
inline constexpr QStringView kNoPermission = u"没有访问权限";
inline constexpr QStringView kNoCreatePermission = u"没有在所在文件夹中建立文件的权限";
inline constexpr QStringView kDiskFull = u"磁盘已满，请先腾出空间";
inline constexpr QStringView kFileTooLarge = u"文件已达到系统允许的最大大小";
inline constexpr QStringView kReadOnly = u"文件所在的磁盘是只读的";
inline constexpr QStringView kIsFolder = u"这是一个文件夹，不是文件";
inline constexpr QStringView kNotRegular = u"这不是普通文件，而是设备或管道";
inline constexpr QStringView kChangedWhileReading = u"文件在读取过程中被改动了";
inline constexpr QStringView kReadFailed = u"读取出错";
inline constexpr QStringView kWriteFailed = u"写入出错";
inline constexpr QStringView kTooLargeForMemory = u"文件太大，内存容纳不下";
inline constexpr QStringView kTooManyLines = u"文件的行数超过了列表所能容纳的行数";
inline constexpr QStringView kOutOfMemory = u"内存不足";
inline constexpr QStringView kNotRestored = u"，文件也未能恢复原样";

} // namespace FileTexts
