/*
 * Holds two replaceable hooks in function-local statics, created on first use; an empty hook means
 * the real message box or the browser is used.
 */
#include "ui/PlatformServices.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

namespace korvana::ui {
namespace {

std::function<void(const Notice &)> &noticeResponder()
{
    static std::function<void(const Notice &)> f;
    return f;
}

std::function<void(const QString &)> &urlOpener()
{
    static std::function<void(const QString &)> f;
    return f;
}

} // namespace

void showPlatformNotice(QWidget *parent, const Notice &notice)
{
    // A set responder replaces the box entirely: nothing is shown and nothing waits.
    if (noticeResponder()) {
        noticeResponder()(notice);
        return;
    }
    QMessageBox box(notice.icon == NoticeIcon::Warning ? QMessageBox::Warning : QMessageBox::Information,
                    notice.title, notice.text, QMessageBox::Ok, parent);
    box.exec();
}

void setPlatformNoticeResponder(std::function<void(const Notice &)> responder)
{
    noticeResponder() = std::move(responder);
}

bool isWebAddress(const QString &address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

void openUrl(const QString &address)
{
    // Anything but a web address (a file, a program, a script) is taken as no address.
    if (!isWebAddress(address))
        return;
    // The check runs before the hook, so a test opener only ever sees web addresses.
    if (urlOpener()) {
        urlOpener()(address);
        return;
    }
    QDesktopServices::openUrl(QUrl(address));
}

void setUrlOpener(std::function<void(const QString &)> opener)
{
    urlOpener() = std::move(opener);
}

} // namespace korvana::ui
