/*
 * Keeps the buttons in step with the mode. set and setPagePlays change the state, apply rewrites
 * the captions and enabled states from it, and only a real change of mode through set emits
 * changed.
 */
#include "reader/ReaderMode.h"

#include "ui/PushButton.h"

namespace korvana::reader {

ReaderMode::ReaderMode(Buttons buttons, QObject *parent) : QObject(parent), m_buttons(buttons)
{
    apply();
}

void ReaderMode::set(Mode mode)
{
    // Setting the mode it already has neither rewrites the buttons nor emits changed.
    if (mode == m_mode)
        return;
    m_mode = mode;
    apply();
    emit changed(mode);
}

void ReaderMode::setPagePlays(bool plays)
{
    m_pagePlays = plays;
    apply();
}

void ReaderMode::apply()
{
    const bool test = m_mode == Mode::Test;
    m_buttons.fullReading->setText(m_mode == Mode::FullReading ? QStringLiteral("停止") : QStringLiteral("全读"));
    for (PushButton *b : {m_buttons.testHint, m_buttons.testStop, m_buttons.testRepeat})
        b->setEnabled(test);
    // Only a running test disables these. During full reading or a transition they stay enabled as
    // long as the page has something that plays.
    const bool canTest = !test && m_pagePlays;
    for (PushButton *b : {m_buttons.listening, m_buttons.recognition, m_buttons.orderingDrill})
        b->setEnabled(canTest);
}

} // namespace korvana::reader
