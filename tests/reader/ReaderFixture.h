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

} // namespace korvana::test
