#pragma once

#include <QStringView>

// Accepts a typed domain name when it holds one of the known name fragments anywhere,
// compared exactly (no trimming, no case folding).
bool CheckDomain(QStringView text);
