// The libFuzzer entry point of one target; BEIAN_FUZZ_TARGET names it. An input that breaks a
// property ends the run, and libFuzzer keeps the input as a crash file.
#include "FuzzChecks.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const auto check = FuzzChecks::checkNamed(QStringView(u"" BEIAN_FUZZ_TARGET));
    if (!check) {
        std::fputs("no such fuzz target: " BEIAN_FUZZ_TARGET "\n", stderr);
        std::abort();
    }
    const QString problem = check(QByteArrayView(data, qsizetype(size)));
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "%s: %s\n", BEIAN_FUZZ_TARGET, problem.toUtf8().constData());
        std::abort();
    }
    return 0;
}
