#pragma once

#include <QStringView>

// Who this program is, written once for every place that names it.
namespace Program {

// The window's program; it runs the batch mode too.
inline constexpr QStringView kName = u"beian-batch";
// The batch mode alone, without any graphics library.
inline constexpr QStringView kCliName = u"beian-batch-cli";
// The maker's name as the title of the program's message boxes.
inline constexpr QStringView kMakerTitle = u"Korvane软件";

} // namespace Program

#define BEIAN_TEXT(x) #x
#define BEIAN_NUMBER_TEXT(x) BEIAN_TEXT(x)
