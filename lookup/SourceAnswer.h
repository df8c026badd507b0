#pragma once

#include "lookup/Answer.h"
#include "lookup/PageFetcher.h"
#include "lookup/Source.h"

#include <QStringView>

// What a fetch from a source tells of its domain, read the way the source answers: a page by
// its markers, a json answer by its fields; without a page, why there is none. The answer
// names the source.
Answer answerFrom(const Source &source, const FetchResult &fetch, QStringView domain);

// How to fetch from a source: a json source's bytes undecoded (its answer is UTF-8, whatever
// its header says), a page as text.
PageFetcher::Body bodyFor(const Source &source);
