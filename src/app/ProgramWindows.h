#pragma once
// The program's windows around the reader, made once at start-up and wired to it: the
// settings panel, the segmented-reading and correction windows (hidden children of the
// reader, kept until the program ends), the drills and the animations (which take the
// reader's place when opened), and the daily tip.

#include "extras/frmMeiRiYiTie.h"
#include "extras/frmXiuZheng.h"
#include "settings/frmPeiZhi.h"
#include "speaking/frmFenDuanLangDu.h"

class frmXiaoXueEn;

class ProgramWindows
{
public:
    explicit ProgramWindows(frmXiaoXueEn &reader);
    ProgramWindows(const ProgramWindows &) = delete;
    ProgramWindows &operator=(const ProgramWindows &) = delete;

    // The daily tip, above the reader once it shows; it closes itself without a tip file.
    void showDailyTip();

private:
    void wireSettings();
    void wireSpeaking();
    // The reader's end: the windows kept hidden for the program's life close with it (a
    // recording is finished), so none stays on the screen after the reader.
    void unload();

    frmXiaoXueEn &m_reader;        // the hub every window meets
    frmPeiZhi m_settings;          // the settings panel
    frmFenDuanLangDu m_segmented;  // segmented reading and recording
    frmXiuZheng m_correction;      // the item text correction
    frmMeiRiYiTie m_tips;          // the daily tip
};
