#pragma once
// The reader's design pictures, drawn in code so that the program ships no artwork of
// its own besides the book.

#include <QPixmap>

namespace korvana::reader::pictures {

QPixmap pageCorner(int index);       // 0 bottom-left, 1 bottom-right: a turned-up page corner
QPixmap speaker(bool playing);       // the stop picture (playing) and the idle speaker
QPixmap effectMark(bool selected);   // the page-turn effect templates
QPixmap checkBox(bool ticked);       // the check-option templates
QPixmap pageAreaBackground();        // tile behind the page
QPixmap sidePanelBackground();       // tile behind the side panel

} // namespace korvana::reader::pictures
