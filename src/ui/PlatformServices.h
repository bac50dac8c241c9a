#pragma once
// The few places where the program hands something to the desktop: the platform's own
// message box (start-up notices and read-only warnings) and opening a web address in the
// browser. Tests install responders that record what would have been shown or opened.

#include <QString>

#include <functional>

class QWidget;

namespace korvana::ui {

enum class NoticeIcon { Information, Warning };

struct Notice
{
    QString title;
    QString text;
    NoticeIcon icon = NoticeIcon::Information;
};

// Shows a notice with one OK button and waits for it.
void showPlatformNotice(QWidget *parent, const Notice &notice);
// nullptr/empty restores the real message box.
void setPlatformNoticeResponder(std::function<void(const Notice &)> responder);

// Whether `address` is an http or https address with a host.
bool isWebAddress(const QString &address);
// Opens the address in the default browser; anything but a web address opens nothing.
void openUrl(const QString &address);
void setUrlOpener(std::function<void(const QString &)> opener);

} // namespace korvana::ui
