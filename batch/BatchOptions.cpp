#include "batch/BatchOptions.h"

#include "lookup/CurlMulti.h"

// The lookup cannot see the batch options (it sits below them), so the fetcher has its own
// number for the connections it keeps. A change to either one without the other stops the build
// here, rather than leaving jobs without a kept connection or connections without a job.
static_assert(BatchOptions::kMostJobs == kMostTransfersAtOnce,
              "the job limit and the fetcher's kept connections must be the same number");
