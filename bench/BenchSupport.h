#pragma once

#include <QString>
#include <QStringList>

// Small helpers the benchmark programs share. Every program prints its figures as lines of
// "key value" on standard output; bench/run.sh collects them over several runs.
namespace Bench {

// Milliseconds on a steady clock.
double nowMs();

// The resident memory of this process in bytes.
qint64 residentBytes();

// CPU seconds this process has used so far, user and system together.
double cpuSeconds();

// Processes events until the window has nothing left to do: the view's delayed layout, the
// paints it asked for, the status bar's update.
void settle();

// Runs a program with its standard output thrown away and returns the wall time in
// milliseconds from start to exit, or a negative number when it failed.
double timeProgram(const QString &program, const QStringList &arguments);

// curl fetching these addresses one after another in one process, which keeps its one
// connection to the server open throughout; milliseconds from start to exit, or negative.
double timeCurl(const QStringList &addresses);

// Prints one figure for run.sh.
void report(const char *key, double value);

// Test data of realistic shape: a domain of 15 characters, a registration number of 20.
QString domainAt(int i);
QString numberAt(int i);

} // namespace Bench
