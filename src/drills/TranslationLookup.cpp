#include "drills/TranslationLookup.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace korvana::drills {

QString EscapeForUrl(const QString &text)
{
    QString out;
    const auto hex = [&out](unsigned byte) {
        out += QLatin1Char('%') + QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
    };
    for (const QChar ch : text) {
        const unsigned c = ch.unicode();
        if (c < 128) {
            out += ch;
        } else if (c < 2048) {
            hex(0xC0 | (c / 64));
            hex(0x80 | (c % 64));
        } else {
            hex(0xE0 | (c / 4096));
            hex(0x80 | ((c / 64) % 64));
            hex(0x80 | (c % 64));
        }
    }
    return out;
}

namespace {

bool webScheme(const QUrl &url)
{
    return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

} // namespace

QString TranslationHost(const QString &setting)
{
    const QUrl url(setting.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || !webScheme(url) || url.host().isEmpty() || !url.userInfo().isEmpty()
        || (!url.path().isEmpty() && url.path() != QLatin1String("/")) || url.hasQuery() || url.hasFragment())
        return {};
    QUrl host = url;
    host.setPath(QString());
    return host.toString(QUrl::FullyEncoded).toLower();
}

QString TranslationUrl(const QString &host, const QString &text)
{
    QString base = host;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + kTranslationPath + QLatin1Char('?') + kTranslationQuery + EscapeForUrl(text);
}

std::optional<QString> ParseTranslation(const QString &response)
{
    if (!response.contains(QStringLiteral("errorCode=0")))
        return std::nullopt;
    const QStringList lines = response.split(QLatin1Char('\n'));
    if (lines.size() < 2)
        return response;
    QString second = lines[1];
    return second.remove(QStringLiteral("result="));
}

TranslationClient::TranslationClient(QObject *parent)
    : QObject(parent), m_network(new QNetworkAccessManager(this))
{
    m_limit.setSingleShot(true);
    // A coarse timer may fire up to 5 % early; the limit is a promise to the service.
    m_limit.setTimerType(Qt::PreciseTimer);
    m_limit.setInterval(kLimitMs);
    connect(&m_limit, &QTimer::timeout, this, &TranslationClient::fail);
}

TranslationClient::~TranslationClient()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

bool TranslationClient::lookup(const QString &host, const QString &text)
{
    const QString service = TranslationHost(host);
    if (isBusy() || service.isEmpty())
        return false;
    // Characters the escaping leaves raw (a space) are put in by the URL layer; "&" and "#"
    // keep their meaning in a query, as the service expects.
    QNetworkRequest request{QUrl(TranslationUrl(service, text), QUrl::TolerantMode)};
    // A service that moved is followed a few times, to web addresses only (each redirect is
    // checked below); the answer at the end is judged, whatever it is.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    m_redirects = 0;
    m_reply = m_network->get(request);
    connect(m_reply, &QNetworkReply::redirected, this, [this](const QUrl &to) {
        if (m_reply && (!webScheme(to) || to.host().isEmpty() || ++m_redirects > kMaxRedirects))
            fail();
    });
    m_reply->setReadBufferSize(0);
    connect(m_reply, &QNetworkReply::finished, this, &TranslationClient::complete);
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
        if (received > kMaxResponseBytes)
            fail();
    });
    m_limit.start();
    return true;
}

void TranslationClient::complete()
{
    QNetworkReply *reply = m_reply;
    if (!reply)
        return;
    m_limit.stop();
    m_reply = nullptr;
    reply->deleteLater();
    // An answer cut short, a refused or lost connection, a time-out: no complete response.
    // An answer with an error status is still a complete response and is judged by its text.
    const QNetworkReply::NetworkError error = reply->error();
    const bool httpStatus = (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError)
                            || (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
    const bool complete = error == QNetworkReply::NoError || httpStatus;
    if (!complete || reply->bytesAvailable() > kMaxResponseBytes) {
        emit finished(std::nullopt);
        return;
    }
    emit finished(ParseTranslation(QString::fromUtf8(reply->readAll())));
}

void TranslationClient::fail()
{
    QNetworkReply *reply = m_reply;
    if (!reply)
        return;
    m_limit.stop();
    m_reply = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
    emit finished(std::nullopt);
}

} // namespace korvana::drills
