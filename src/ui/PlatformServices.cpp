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

void openUrl(const QString &address)
{
    if (address.trimmed().isEmpty())
        return;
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
