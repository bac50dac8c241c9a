#pragma once
// The reader's options as the settings panel holds them. The reader reads them at start-up
// from the settings file; the settings panel hands over every change at once.

#include <QString>

struct ReaderOptions
{
    bool xianshitishi = true;         // show the bubble
    bool yingwentishi = true;         // English in the bubble
    bool zhongwentishi = true;        // Chinese in the bubble
    bool yidaolangdu = true;          // read on hover
    bool zhongwentishiweizhi = false; // bubble at the top of the window
    bool quanduofanfu = false;        // repeat full reading
    bool baochiyindiao = false;       // the speed stretches time and keeps the pitch
    int zuichangmiao = 10;            // longest plain stretch, seconds (0: no limit)
    int quandutingdun = 1;            // full-reading pause, seconds

    // The options as the settings file holds them, with the master table's defaults.
    static ReaderOptions fromSettings();
};
