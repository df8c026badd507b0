#pragma once

#include <QString>

// Where start-up finds the skin file: next to the program (the build tree, or a copy of the
// program with its skin beside it), else in the installed prefix's data folder, found relative
// to the program's directory so that a moved prefix keeps working. When neither exists the path
// next to the program is given, which applies no skin.
QString findSkinFile(const QString &programDir);
