#include "lookup/PageFetcher.h"

#include <QEventLoop>
#include <QNetworkCookieJar>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>

#include <memory>

namespace {

// Each fetch stands alone: nothing the server sets is sent back with the next one.
class NoCookieJar : public QNetworkCookieJar
{
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
};

// An answer with an HTTP status carries a page, error statuses included (Qt reports 4xx and 5xx
// as content, server and protocol errors). A failed connection, a time-out, an abort, a redirect
// loop or a transfer broken off before the end carries none, even after the status line came.
bool deliveredPage(const QNetworkReply &reply)
{
    if (!reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        return false;
    const QNetworkReply::NetworkError error = reply.error();
    return error == QNetworkReply::NoError ||
           (error >= QNetworkReply::ContentAccessDenied && error != QNetworkReply::ProtocolFailure);
}

// Chinese sites often label GBK pages "gb2312" while using characters only GBK has. As in
// browsers, every label of that family is read with GB18030, which contains all of GBK.
QStringDecoder widenedChineseDecoder(QStringDecoder decoder)
{
    const char *name = decoder.isValid() ? decoder.name() : nullptr;
    if (name && (qstricmp(name, "GB2312") == 0 || qstricmp(name, "GB_2312-80") == 0 ||
                 qstricmp(name, "GBK") == 0)) {
        return QStringDecoder("GB18030");
    }
    return decoder;
}

QByteArray charsetOf(const QByteArray &contentType)
{
    for (const QByteArray &part : contentType.split(';')) {
        const QByteArray param = part.trimmed();
        if (param.size() > 8 && param.first(8).toLower() == "charset=") {
            QByteArray name = param.mid(8).trimmed();
            if (name.size() >= 2 && (name.startsWith('"') || name.startsWith('\'')))
                name = name.mid(1, name.size() - 2);
            return name;
        }
    }
    return {};
}

} // namespace

PageFetcher::PageFetcher(QObject *parent) : QObject(parent)
{
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    m_manager.setCookieJar(new NoCookieJar(&m_manager));
    m_manager.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

QString PageFetcher::GetBody(const QString &url)
{
    QNetworkRequest request{QUrl(url)};
    request.setRawHeader("If-Modified-Since", "0");
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setTransferTimeout(m_idleTimeoutMs);

    // Deleted here rather than later: a batch run stays inside one handler for all its rows,
    // and deferred deletions would pile up until it ends.
    const std::unique_ptr<QNetworkReply> reply(m_manager.get(request));
    QEventLoop loop;
    connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    connect(this, &PageFetcher::abortRequested, reply.get(), &QNetworkReply::abort);
    if (!reply->isFinished())
        loop.exec();

    QString text;
    // The loop also returns early when the application is quitting; the reply is then unfinished.
    if (reply->isFinished() && deliveredPage(*reply)) {
        text = decodePage(reply->readAll(),
                          reply->header(QNetworkRequest::ContentTypeHeader).toByteArray());
    }
    reply->disconnect();
    reply->abort();
    return text;
}

void PageFetcher::abortAll()
{
    Q_EMIT abortRequested();
}

QString PageFetcher::decodePage(const QByteArray &body, const QByteArray &contentType)
{
    if (body.isEmpty())
        return {};
    const QByteArray charset = charsetOf(contentType);
    if (!charset.isEmpty()) {
        QStringDecoder decoder = widenedChineseDecoder(QStringDecoder(charset.constData()));
        if (decoder.isValid())
            return decoder.decode(body);
    }
    QStringDecoder decoder = widenedChineseDecoder(QStringDecoder::decoderForHtml(body));
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Utf8);
    return decoder.decode(body);
}
