#pragma once
// The studio's main window: the pages of the book on the left, the page with its items in
// the middle over the page's track, the items' order and fields on the right. It owns its
// controls and wires the collaborators: the editor (the book and its undo), the track
// player, the proposal runner and the try-out reader.

#include "authoring/BookEditor.h"
#include "authoring/TapAlong.h"

#include <QImage>
#include <QMainWindow>

class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace korvana::studio {

class ItemPanel;
class PageView;
class ProposalRunner;
class TrackPlayer;
class TryOut;
class WaveformView;

class StudioWindow : public QMainWindow
{
    Q_OBJECT
public:
    // `reader`: the reader's executable for 试读 (empty: KorvanaMain beside this program).
    explicit StudioWindow(const QString &reader, QWidget *parent = nullptr);
    ~StudioWindow() override;

    bool openBook(const QString &folder);
    void addPages(const QStringList &files);
    void setTrack(const QString &file);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildActions();
    void bookChanged();
    void showPage(int page);
    void selectItem(int index);
    void refreshItems();
    void loadTrack();
    QByteArray trackBytes() const;

    void proposeRegions();
    void alignStretches();
    void acceptProposals();
    void discardProposals();
    void showPending(const QString &text);

    void startTapAlong();
    void tap();
    void finishTapAlong();

    void playItem(int index);
    bool buildBook();
    void tryBook();
    void status(const QString &text);

    authoring::BookEditor m_editor;     // the book and its undo stack
    QString m_reader;                   // the reader for 试读, as given
    QListWidget *m_pages;               // the book's pages
    PageView *m_pageView;               // the page and its items
    WaveformView *m_waveform;           // the page's track
    ItemPanel *m_itemPanel;             // the order and fields of the page's items
    QWidget *m_pendingBar;              // shown while proposals wait to be accepted
    QLabel *m_pendingText;              // what the proposals are
    QSpinBox *m_pdfDpi;                 // the resolution a PDF's pages are rendered at
    TrackPlayer *m_player;              // plays stretches as the reader does
    ProposalRunner *m_runner;           // the proposals' worker
    TryOut *m_tryOut;                   // the reader started on the built book
    authoring::TapAlong m_tapAlong;     // taps while listening
    int m_page = -1;                    // the page shown
    int m_selected = -1;                // the selected item of that page
    QImage m_picture;                   // the shown page's picture
    QString m_trackFile;                // the track loaded for the shown page (relative)
    QList<authoring::StudioItem> m_pendingItems;          // proposed items not yet accepted
    QList<QPair<double, double>> m_pendingStretches;      // proposed stretches not yet accepted
    int m_pendingPage = -1;             // the page the proposals are for
};

} // namespace korvana::studio
