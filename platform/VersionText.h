#pragma once

#include <QString>

// "V" major "." minor "." revision, each in plain decimal.
QString versionText(int major, int minor, int revision);

// The version text of this program, from the project version the build was made with.
QString GetVersionText();
