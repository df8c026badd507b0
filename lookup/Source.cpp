/*
 * Fills a source's address with a domain, and builds the built-in page source from a lookup host.
 */
#include "lookup/Source.h"

using namespace Qt::StringLiterals;

QString Source::addressFor(QStringView domain) const
{
    QString address = url;
    address.replace(kDomainPlaceholder.toString(), domain.toString());
    return address;
}

Source Source::builtInPage(const QString &lookupHost)
{
    Source source;
    source.name = kPageName.toString();
    source.url = u"http://"_s + lookupHost + u"/search/"_s + kDomainPlaceholder;
    source.kind = Kind::Page;
    source.origin = kBuiltIn.toString();
    return source;
}
