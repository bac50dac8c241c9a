// The installed program started a few times on a private X server with a window manager:
// the reader comes up framed, centred on the screen, title bar and all (also when it is too
// large for the screen and the frame makes it smaller), and the start-up speed
// hint stays its whole first seconds beside the speed box, left of it, hiding no control of
// the side panel, not replaced by the zoom hint when the window manager places the window.

#include "BuiltPath.h"
#include "DesktopDriver.h"
#include "reader/ReaderControls.h"

#include <QElapsedTimer>
#include <QThread>

#include <cstdlib>

#include <gtest/gtest.h>

namespace {

using namespace korvana::test;

const QString kSpeedHint = QStringLiteral("调整朗读语速");
const QString kZoomHint = QStringLiteral("放大窗口让书页更清楚");

TEST(StartUpEndToEnd, TheReaderComesUpFramedOnTheScreenAndTheSpeedHintStaysBesideTheSpeedBox)
{
    const QRect screen = screenRect();
    ASSERT_FALSE(screen.isEmpty());
    for (int start = 1; start <= 3; ++start) {
        SCOPED_TRACE(start);
        InstalledProgram run{korvana::test::builtPath(KORVANA_E2E_INSTALL_DIR)};
        ASSERT_TRUE(run.writeQuietPupilSettings());
        QRect win;
        const QString reader = run.openReader(win);
        ASSERT_FALSE(reader.isEmpty()) << "the reader window did not come up";

        // The whole frame, title bar included, lies on the screen.
        const QRect outer = frameRect(reader);
        EXPECT_TRUE(screen.contains(outer)) << "frame at " << outer.x() << ',' << outer.y() << ' ' << outer.width() << 'x'
                                            << outer.height();
        EXPECT_GT(win.top(), outer.top()) << "no title bar above the window";
        // Centred by the frame (the screen has no panels), as large as the screen at most.
        EXPECT_LE(std::abs(outer.left() - (screen.width() - outer.width()) / 2), 1) << outer.left();
        EXPECT_LE(std::abs(outer.top() - (screen.height() - outer.height()) / 2), 1) << outer.top();

        // The speed hint: left of the speed box at its height, over no control of the panel.
        const QString hint = windowsNamed(kSpeedHint).value(0);
        ASSERT_FALSE(hint.isEmpty());
        const QRect hintRect = frameRect(hint);
        const QRect speedBox = readerControl(win, QStringLiteral("lblYuSu"));
        EXPECT_LT(hintRect.right(), speedBox.left());
        EXPECT_LE(hintRect.top(), speedBox.center().y());
        EXPECT_GE(hintRect.bottom(), speedBox.center().y());
        EXPECT_TRUE(screen.contains(hintRect));
        const QHash<QString, QRect> panel = korvana::reader::ReaderControls::sidePanelGeometry();
        for (auto it = panel.cbegin(); it != panel.cend(); ++it) {
            // The hint's own anchor and the hidden debug button are no control the pupil sees.
            if (it.key() == QStringLiteral("picTiShi") || it.key() == QStringLiteral("cmdTiaoShi"))
                continue;
            EXPECT_FALSE(hintRect.intersects(readerControl(win, it.key()))) << "over " << it.key().toStdString();
        }

        // It stays while the window settles and after, with no zoom hint in its place.
        QElapsedTimer watched;
        watched.start();
        bool replaced = false;
        while (watched.elapsed() < 2500 && !replaced) {
            replaced = windowsNamed(kSpeedHint).isEmpty() || !windowsNamed(kZoomHint).isEmpty();
            QThread::msleep(100);
        }
        EXPECT_FALSE(replaced) << "the speed hint went after " << watched.elapsed() << " ms";
        if (HasFailure())
            run.reportFailure();
    }
}

} // namespace
