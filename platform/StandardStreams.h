#pragma once

#include <QString>

#include <cstddef>

// The standard streams as plain bytes, without the C library's buffers or text mode.
namespace StandardStreams {

extern const int kIn;
extern const int kOut;
extern const int kErr;

bool isTerminal(int fd);
// As read(2) and write(2): the bytes moved, or -1 with errno set.
long long readBytes(int fd, char *data, size_t size);
long long writeBytes(int fd, const char *data, size_t size);

// Call first in main, before anything opens a file: a standard stream that the program was
// started without (closed) is noted and given /dev/null, so that no file the program opens
// later takes its number and receives what was meant for the stream.
void guardStandardStreams();
// Whether fd (0, 1 or 2) was closed when the program started.
bool wasClosedAtStart(int fd);

// Text on standard error, in UTF-8, at once.
void writeToStandardError(const QString &text);
// A line on standard error that says which program speaks.
void printError(const QString &text);

} // namespace StandardStreams
