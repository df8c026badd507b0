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

// An answer with an HTTP error status still carries a page; a failed connection, a time-out,
// a redirect loop or a broken transfer carries none.
bool deliveredPage(QNetworkReply::NetworkError error)
{
    if (error == QNetworkReply::NoError)
        return true;
    const int code = static_cast<int>(error);
    const bool contentError =
        code >= QNetworkReply::ContentAccessDenied && code <= QNetworkReply::UnknownContentError;
    const bool serverError =
        code >= QNetworkReply::InternalServerError && code <= QNetworkReply::UnknownServerError;
    return contentError || serverError;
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
    if (reply->isFinished() && deliveredPage(reply->error())) {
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
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid())
            return decoder.decode(body);
    }
    QStringDecoder decoder = QStringDecoder::decoderForHtml(body);
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Utf8);
    return decoder.decode(body);
}
