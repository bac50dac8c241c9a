#pragma once
// The translation lookup under the sentence drill: the request to the outside translation
// service (its fixed query with the source text escaped and last), the reading of its
// plain-text answer, and an asynchronous client that keeps the window painting while it
// waits, with one overall limit. Every failure is silent: no result, nothing reported.

#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <optional>

class QNetworkAccessManager;


namespace korvana::drills {

// The service's endpoint path and the fixed query before the escaped text ("q" last).
inline const QString kTranslationPath = QStringLiteral("/openapi.do");
inline const QString kTranslationQuery =
    QStringLiteral("keyfrom=qzwmap48210&key=504918362&type=data&doctype=text&version=1.0&q=");

// Each UTF-16 code unit from 128 up as its two or three UTF-8-style bytes, "%E4%B8%AD";
// ASCII passes unchanged (space, "&", "%" included).
QString EscapeForUrl(const QString &text);
// The service host from the setting: an http or https "scheme://host[:port]" (a trailing
// "/" allowed), in lower case; empty for anything else (another scheme, a path, a user).
QString TranslationHost(const QString &setting);
// The request text: host + path + "?" + fixed query + escaped text.
QString TranslationUrl(const QString &host, const QString &text);
// The result box's new text from a whole response: none unless "errorCode=0" occurs;
// the second line with every "result=" removed; the whole response without a second line.
std::optional<QString> ParseTranslation(const QString &response);

class TranslationClient : public QObject
{
    Q_OBJECT
public:
    // One limit for the whole request: the sum of the name, connect, send and receive
    // time-outs (2 + 2 + 2 + 3 s).
    static constexpr int kLimitMs = 9000;
    // A longer answer is no translation; reading stops there and the lookup fails.
    static constexpr qint64 kMaxResponseBytes = 1 << 20;
    // Redirects followed at most, each to an http or https address, within the limit.
    static constexpr int kMaxRedirects = 3;

    explicit TranslationClient(QObject *parent = nullptr);
    ~TranslationClient() override;

    // Sends a lookup of `text` to the service at `host` ("http://name:port"). Refused
    // (false, nothing sent) while a lookup runs and for a host TranslationHost refuses.
    bool lookup(const QString &host, const QString &text);
    bool isBusy() const { return m_reply != nullptr; }

signals:
    // The lookup ended: the text for the result box, or none (the box keeps its text).
    void finished(const std::optional<QString> &result);

private:
    void complete();
    void fail();

    QNetworkAccessManager *m_network; // made once, one request at a time
    QPointer<QNetworkReply> m_reply;  // the request running, or null
    QTimer m_limit;                   // the overall limit of one request
    int m_redirects = 0;              // redirects followed in the request running
};

} // namespace korvana::drills
