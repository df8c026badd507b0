#pragma once

#include <QString>

// Dresses the whole application in the skin file at skinFile, read as a Qt style sheet
// (UTF-8). The second text is the skin's password, which our skins do not have. Returns 0 when
// the skin was applied; a file that is missing or cannot be read applies nothing and gives -1.
int SkinH_AttachEx(const QString &skinFile, const QString &password);
