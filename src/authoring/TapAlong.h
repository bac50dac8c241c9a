#pragma once
// "Tap along": the teacher listens to the track and presses a key as each sentence starts.
// Each tap starts the next item and ends the one before; stopping ends the last one.

#include <QList>
#include <QPair>

namespace korvana::authoring {

class TapAlong
{
public:
    // Taps go to the items from `firstItem` on, `itemCount` of them.
    void begin(int firstItem, int itemCount);
    bool running() const { return m_running; }
    // The item the next tap starts; -1 when every item has started (the next tap ends the last).
    int nextItem() const;
    // A tap at `seconds` of the track. A tap earlier than the one before is ignored. A tap
    // after every item has started ends the last one and finishes. True while it runs on.
    bool tap(double seconds);
    // Ends the item started last at `seconds` (when it is later than its start) and stops.
    void finish(double seconds);
    int firstItem() const { return m_first; }
    // The stretches of the items tapped so far, from firstItem() on; the last one's end is
    // known only once it has finished.
    QList<QPair<double, double>> stretches() const;

private:
    int m_first = 0;        // the item the first tap starts
    int m_count = 0;        // how many items the taps may start
    QList<double> m_taps;   // the tap times so far, seconds, rising
    double m_end = -1;      // where the last item ends once finished; -1 before
    bool m_running = false; // between begin() and the end
};

} // namespace korvana::authoring
