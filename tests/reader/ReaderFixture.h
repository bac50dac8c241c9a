#pragma once
// The reader window offscreen, on a small book written for each test.
#include "AudioTestSupport.h"
#include "BookFixture.h"
#include "ReaderBookBuilders.h"
#include "ScopedEnv.h"
#include "TestFolder.h"
#include "audio/modBass.h"
#include "content/mdlDataBase.h"
#include "reader/PointReading.h"
#include "reader/ReaderControls.h"
#include "reader/ReaderLayout.h"
#include "reader/ReaderState.h"
#include "reader/frmDialog.h"
#include "reader/RegionLayer.h"
#include "reader/frmXiaoXueEn.h"
#include "reader/mdlDialog.h"
#include "records/StudyRecords.h"
#include "ui/PlatformServices.h"
#include "ui/Tiling.h"

#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace korvana::test {

class ReaderFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A paced silent device unless the test chose one; the variable is put back after.
        if (!qEnvironmentVariableIsSet("SDL_AUDIODRIVER"))
            m_audioDriver.set("SDL_AUDIODRIVER", "dummy");
        korvana::setClock(&clock);
        mdlFileBinText::FixStudyDay();
        korvana::ui::setUrlOpener([this](const QString &u) { urls << u; });
        modBass::resetState();
    }
    void TearDown() override
    {
        if (w)
            w->closeByProgram();
        w.reset();
        mdlDialog::UnloadBubble();
        mdlDataBase::resetBook();
        modBass::resetState();
        korvana::ui::setUrlOpener({});
        korvana::setClock(nullptr);
        m_audioDriver.restore();
    }

    void loadBook(const std::vector<PageRow> &pages, const std::vector<ItemRow> &items,
                  const std::vector<AudioRow> &audio = {})
    {
        const QString path = folder.file(QStringLiteral("book.db"));
        ASSERT_TRUE(korvana::test::writeContentDatabase(path, pages, items, audio));
        mdlDataBase::LoadOptions options;
        options.correctionsFile = QString();
        ASSERT_TRUE(mdlDataBase::DaKaiShuJuKu(path, options));
        mdlDataBase::GuanBiShuJuKu();
    }

    // Starts the reader at a size that shows the 400 x 500 px pages at natural size.
    void start(QSize size = QSize(550, 500))
    {
        w = std::make_unique<frmXiaoXueEn>();
        w->Form_Load();
        w->resize(size);
        w->show();
        ASSERT_TRUE(waitFor([&] { return w->isLaidOut(); }, 5000));
    }

    // The centre of a region in the window's coordinates.
    QPoint centre(int index) const
    {
        const QRect r = w->regions().region(index)->geometry();
        return w->controls().picShuYe->mapTo(w.get(), r.center());
    }

    QString key() const { return korvana::reader::DangQianShuYeHao(); }

    template <class T> void setOption(T ReaderOptions::*option, T value)
    {
        ReaderOptions o = w->options();
        o.*option = value;
        w->setOptions(o);
    }

    korvana::test::TestFolder folder;
    korvana::FakeClock clock{QDateTime(QDate(2024, 3, 15), QTime(9, 0, 0))};
    QStringList urls;
    std::unique_ptr<frmXiaoXueEn> w;

private:
    ScopedEnv m_audioDriver; // SDL_AUDIODRIVER while the test runs
};

// What is wrong with where the start-up speed hint lies, empty when nothing: it belongs
// left of the speed box (lblYuSu), at its height, on the screen, hiding no control that the
// side panel shows.
inline std::string speedHintPlacementFault(const frmXiaoXueEn &w)
{
    const frmDialog *bubble = mdlDialog::IsLoaded() ? mdlDialog::Bubble() : nullptr;
    if (!bubble || !bubble->isVisible() || bubble->lblDialog->text() != QStringLiteral("点击右侧的红色框可以调整朗读语速"))
        return "the speed hint is not shown";
    const QRect hint = bubble->frameGeometry();
    const auto onScreen = [](const QWidget *c) { return QRect(c->mapToGlobal(QPoint(0, 0)), c->size()); };
    const QRect box = onScreen(w.controls().lblYuSu);
    QStringList faults;
    if (hint.right() >= box.left())
        faults << QStringLiteral("not left of the speed box");
    if (hint.top() > box.center().y() || hint.bottom() < box.center().y())
        faults << QStringLiteral("not at the speed box's height");
    if (!bubble->screen()->geometry().contains(hint))
        faults << QStringLiteral("not wholly on the screen");
    for (const QWidget *c : w.controls().picCeBian->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (c->isVisible() && c != w.controls().picTiShi && hint.intersects(onScreen(c)))
            faults << QStringLiteral("over ") + c->objectName();
    return faults.join(QStringLiteral(", ")).toStdString();
}

} // namespace korvana::test
