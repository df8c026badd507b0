#pragma once

#include <QString>

// Whether the output file can take the results, asked before the run so that a long run does
// not end in a file it cannot write. A file made by the check goes again. Returns an empty
// text, or a Chinese sentence naming the file and the cause.
QString checkOutput(const QString &path);
