#pragma once

#include "lookup/Source.h"

// The shape of the registry query service that dist/sources/registry-json.conf describes, as a
// value, for tests that need a json source without a file.
inline Source registrySource()
{
    using namespace Qt::StringLiterals;
    Source source;
    source.name = u"registry-json"_s;
    source.kind = Source::Kind::Json;
    source.goodField = u"code"_s;
    source.goodValue = u"200"_s;
    source.records = u"params.list"_s;
    source.domainField = u"domain"_s;
    source.numberField = u"serviceLicence"_s;
    source.holderField = u"unitName"_s;
    source.holderKindField = u"natureName"_s;
    source.approvedField = u"updateRecordTime"_s;
    return source;
}
