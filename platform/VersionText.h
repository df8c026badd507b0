#pragma once

#include <QString>

// major "." minor "." revision, each in plain decimal: the number alone, as --version shows it.
QString versionNumber(int major, int minor, int revision);
// "V" and the number, as the status bar shows it.
QString versionText(int major, int minor, int revision);

// The version number and the version text of this program, from the project version the build
// was made with.
QString currentVersionNumber();
QString GetVersionText();
