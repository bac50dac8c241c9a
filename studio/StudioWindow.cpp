/*
 * The main editing window: a page list, the page view above a waveform, and the item panel, all
 * working on one BookEditor. The views emit requests that the window passes to m_editor; the
 * editor's changed signal runs bookChanged, which saves and shows the pages, items and stretches
 * again from the book, so views are never edited directly. m_page and m_selected hold the shown
 * page and item. Results from ProposalRunner wait as pending items or stretches for one page until
 * accepted into the book or discarded. Tap-along marking, playback, building the book and trying
 * it out are started here too.
 */
#include "StudioWindow.h"

#include "ItemPanel.h"
#include "PageView.h"
#include "ProposalRunner.h"
#include "TrackPlayer.h"
#include "TryOut.h"
#include "WaveformView.h"

#include "authoring/BookBuild.h"
#include "authoring/PdfPages.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace korvana::studio {

using authoring::StudioItem;

StudioWindow::StudioWindow(const QString &reader, QWidget *parent)
    : QMainWindow(parent), m_reader(reader), m_pages(new QListWidget(this)), m_pageView(new PageView(this)),
      m_waveform(new WaveformView(this)), m_itemPanel(new ItemPanel(this)), m_pendingBar(new QWidget(this)),
      m_pendingText(new QLabel(this)), m_pdfDpi(new QSpinBox(this)), m_player(new TrackPlayer(this)),
      m_runner(new ProposalRunner(this)), m_tryOut(new TryOut(this))
{
    setWindowTitle(QStringLiteral("点读书制作"));
    m_pages->setObjectName(QStringLiteral("pages"));
    m_pages->setMaximumWidth(170);
    // The resolution renderPdf uses for PDF pages, from 72 to 600, 300 by default.
    m_pdfDpi->setRange(72, 600);
    m_pdfDpi->setValue(300);
    m_pdfDpi->setSuffix(QStringLiteral(" dpi"));
    m_pdfDpi->setToolTip(QStringLiteral("PDF 书页的分辨率"));

    // The proposals' bar: what was found, accept or discard.
    auto *pendingLayout = new QHBoxLayout(m_pendingBar);
    auto *accept = new QPushButton(QStringLiteral("接受 (Ctrl+Enter)"), m_pendingBar);
    accept->setObjectName(QStringLiteral("acceptProposals"));
    auto *discard = new QPushButton(QStringLiteral("放弃"), m_pendingBar);
    pendingLayout->addWidget(m_pendingText, 1);
    pendingLayout->addWidget(accept);
    pendingLayout->addWidget(discard);
    m_pendingBar->setStyleSheet(QStringLiteral("background: #e4f4e4;"));
    // Hidden until showPending shows a result.
    m_pendingBar->hide();
    connect(accept, &QPushButton::clicked, this, &StudioWindow::acceptProposals);
    connect(discard, &QPushButton::clicked, this, &StudioWindow::discardProposals);

    auto *middle = new QWidget(this);
    auto *middleLayout = new QVBoxLayout(middle);
    middleLayout->setContentsMargins(0, 0, 0, 0);
    middleLayout->addWidget(m_pendingBar);
    auto *split = new QSplitter(Qt::Vertical, middle);
    split->addWidget(m_pageView);
    split->addWidget(m_waveform);
    split->setSizes({760, 150});
    middleLayout->addWidget(split);
    auto *central = new QSplitter(Qt::Horizontal, this);
    central->addWidget(m_pages);
    central->addWidget(middle);
    central->addWidget(m_itemPanel);
    central->setSizes({170, 860, 370});
    setCentralWidget(central);
    buildActions();

    // Each edit goes through m_editor; its changed signal redraws everything from the book.
    connect(&m_editor, &authoring::BookEditor::changed, this, &StudioWindow::bookChanged);
    connect(m_pages, &QListWidget::currentRowChanged, this, [this](int row) {
        // A row that is already the shown page is ignored.
        if (row != m_page)
            showPage(row);
    });
    connect(m_pageView, &PageView::itemDrawn, this, [this](const QRect &twips) {
        // A negative index means nothing was added; a new item is selected.
        const int index = m_editor.addItem(m_page, twips);
        if (index >= 0)
            selectItem(index);
    });
    // The new rectangle goes to the book only; the view is redrawn through the editor's changed
    // signal.
    connect(m_pageView, &PageView::itemChanged, this,
            [this](int index, const QRect &twips) { m_editor.setItemRect(m_page, index, twips); });
    connect(m_pageView, &PageView::itemSelected, this, &StudioWindow::selectItem);
    connect(m_pageView, &PageView::deleteRequested, this, [this](int index) {
        // Cleared before the removal, since the redraw the removal causes uses m_selected.
        m_selected = -1;
        m_editor.removeItem(m_page, index);
    });
    connect(m_itemPanel, &ItemPanel::itemSelected, this, &StudioWindow::selectItem);
    connect(m_itemPanel, &ItemPanel::moveRequested, this, [this](int from, int to) {
        // Set before the move, so the redraw that follows keeps the moved item selected.
        m_selected = to;
        m_editor.moveItem(m_page, from, to);
        refreshItems(); // a drop that changed nothing still shows the book's order
    });
    connect(m_itemPanel, &ItemPanel::itemEdited, this,
            [this](int index, const StudioItem &item) { m_editor.setItem(m_page, index, item); });
    connect(m_itemPanel, &ItemPanel::playRequested, this, &StudioWindow::playItem);
    connect(m_itemPanel, &ItemPanel::deleteRequested, this, [this](int index) {
        m_selected = -1;
        m_editor.removeItem(m_page, index);
    });
    connect(m_waveform, &WaveformView::stretchSelected, this, [this](double start, double end) {
        // The chosen stretch is stored on the selected item and played at once to be checked by
        // ear.
        if (m_selected >= 0) {
            m_editor.setStretch(m_page, m_selected, start, end);
            playItem(m_selected);
        } else {
            status(QStringLiteral("先选一个点读区，再在波形上选它的录音段"));
        }
    });
    connect(m_player, &TrackPlayer::positionChanged, m_waveform, &WaveformView::setPosition);
    connect(m_player, &TrackPlayer::stopped, this, [this] {
        // -1 hides the playhead; a tap-along whose playback stops, say at the track's end, is
        // finished and its marks kept.
        m_waveform->setPosition(-1);
        if (m_tapAlong.running())
            finishTapAlong();
    });
    connect(m_runner, &ProposalRunner::regionsReady, this,
            [this](int page, const QList<authoring::RegionProposal> &proposals, const QString &error) {
                // A result for a page no longer shown, or no longer in the book, is dropped.
                if (page != m_page || page >= m_editor.book().pages.size())
                    return;
                // Empty means either nothing was found (no error) or the search failed.
                if (proposals.isEmpty()) {
                    status(error.isEmpty() ? QStringLiteral("这一页没有找到句子") : QStringLiteral("找句子失败：") + error);
                    return;
                }
                // A new result replaces anything still pending.
                discardProposals();
                m_pendingPage = page;
                // Passed one past the largest group on the page.
                m_pendingItems = authoring::itemsFromProposals(
                    proposals, authoring::largestGroup(m_editor.book().pages.at(page)) + 1);
                QList<QRect> rects;
                for (const StudioItem &it : m_pendingItems)
                    rects << it.rect;
                // The pending rectangles, in twips, drawn dashed.
                m_pageView->showProposals(rects);
                showPending(QStringLiteral("找到 %1 个句子（虚线框）。接受后可以修改、删除或撤销。").arg(m_pendingItems.size()));
            });
    connect(m_runner, &ProposalRunner::stretchesReady, this,
            [this](int page, const QList<authoring::Stretch> &stretches, const QString &error) {
                // A result for a page no longer shown, or no longer in the book, is dropped.
                if (page != m_page || page >= m_editor.book().pages.size())
                    return;
                if (stretches.isEmpty()) {
                    status(QStringLiteral("对齐失败：") + error);
                    return;
                }
                discardProposals();
                m_pendingPage = page;
                // The aligned stretches are laid over the page's items and shown on the waveform
                // with nothing selected.
                m_pendingStretches = authoring::itemStretches(m_editor.book().pages.at(page), stretches);
                m_waveform->setStretches(m_pendingStretches, -1);
                showPending(QStringLiteral("对齐了 %1 个录音段（波形上）。接受后可以逐个修改。").arg(m_pendingStretches.size()));
            });
    resize(1400, 900);
    // Fills every view from the editor before any book is opened.
    bookChanged();
}

StudioWindow::~StudioWindow() = default;

void StudioWindow::buildActions()
{
    QToolBar *bar = addToolBar(QStringLiteral("书"));
    bar->setObjectName(QStringLiteral("toolbar"));
    bar->setMovable(false);
    // Adds a toolbar action whose shortcut works from any window of the application and connects
    // it to `slot`.
    const auto action = [&](const QString &text, const QKeySequence &key, auto slot) {
        QAction *a = bar->addAction(text);
        a->setShortcut(key);
        a->setShortcutContext(Qt::ApplicationShortcut);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    action(QStringLiteral("打开/新建"), QKeySequence(Qt::CTRL | Qt::Key_O), [this] {
        const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("书的文件夹（新书选一个空文件夹）"));
        // An empty folder means the dialog was cancelled.
        if (!folder.isEmpty())
            openBook(folder);
    });
    action(QStringLiteral("添加书页"), QKeySequence(Qt::CTRL | Qt::Key_P), [this] {
        const QStringList files = QFileDialog::getOpenFileNames(
            this, QStringLiteral("书页图或 PDF"), QString(), QStringLiteral("书页 (*.png *.jpg *.jpeg *.pdf);;所有文件 (*)"));
        addPages(files);
    });
    bar->addWidget(m_pdfDpi);
    action(QStringLiteral("选择录音"), QKeySequence(Qt::CTRL | Qt::Key_T), [this] {
        const QString file = QFileDialog::getOpenFileName(
            this, QStringLiteral("这一页的录音"), QString(), QStringLiteral("录音 (*.mp3 *.wav *.ogg *.flac);;所有文件 (*)"));
        if (!file.isEmpty())
            setTrack(file);
    });
    bar->addSeparator();
    // The undo and redo actions come from the editor's undo stack, which enables them and names
    // the step.
    QAction *undo = m_editor.undoStack().createUndoAction(this, QStringLiteral("撤销"));
    undo->setShortcut(QKeySequence::Undo);
    QAction *redo = m_editor.undoStack().createRedoAction(this, QStringLiteral("重做"));
    redo->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    bar->addAction(undo);
    bar->addAction(redo);
    bar->addSeparator();
    action(QStringLiteral("找点读区"), QKeySequence(Qt::CTRL | Qt::Key_R), [this] { proposeRegions(); });
    action(QStringLiteral("对齐录音"), QKeySequence(Qt::CTRL | Qt::Key_L), [this] { alignStretches(); });
    action(QStringLiteral("跟读标记"), QKeySequence(Qt::CTRL | Qt::Key_K), [this] { startTapAlong(); });
    // Space plays the selected item, or taps while tapping along; a text field keeps its
    // space, since a field that takes text claims the key before a shortcut.
    QAction *space = new QAction(this);
    space->setShortcut(QKeySequence(Qt::Key_Space));
    // Tap-along takes the space first; otherwise it plays the selected item, and with nothing
    // selected it does nothing.
    connect(space, &QAction::triggered, this, [this] {
        if (m_tapAlong.running())
            tap();
        else if (m_selected >= 0)
            playItem(m_selected);
    });
    addAction(space);
    QAction *escape = new QAction(this);
    escape->setShortcut(QKeySequence(Qt::Key_Escape));
    // Escape ends a tap-along first; otherwise it stops playback.
    connect(escape, &QAction::triggered, this, [this] {
        if (m_tapAlong.running())
            finishTapAlong();
        else
            m_player->stop();
    });
    addAction(escape);
    QAction *accept = new QAction(this);
    // Both the main Return key and the keypad Enter accept.
    accept->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    accept->setShortcutContext(Qt::ApplicationShortcut);
    connect(accept, &QAction::triggered, this, &StudioWindow::acceptProposals);
    addAction(accept);
    bar->addSeparator();
    action(QStringLiteral("生成点读书"), QKeySequence(Qt::CTRL | Qt::Key_B), [this] { buildBook(); });
    action(QStringLiteral("试读"), QKeySequence(Qt::Key_F5), [this] { tryBook(); });
}

bool StudioWindow::openBook(const QString &folder)
{
    QString error;
    // Pending results belong to the book being left.
    discardProposals();
    if (!m_editor.open(folder, error)) {
        QMessageBox::warning(this, windowTitle(), error);
        return false;
    }
    setWindowTitle(QStringLiteral("点读书制作 - %1").arg(QFileInfo(folder).fileName()));
    m_page = -1;
    // The first page, or none in an empty book.
    showPage(m_editor.book().pages.isEmpty() ? -1 : 0);
    status(QStringLiteral("打开了 %1：%2 页").arg(folder).arg(m_editor.book().pages.size()));
    // The page has the keys (Space plays, Delete deletes), not a field that would take them.
    m_pageView->setFocus();
    return true;
}

void StudioWindow::addPages(const QStringList &files)
{
    // Pages need an open book folder.
    if (m_editor.folder().isEmpty()) {
        status(QStringLiteral("先打开或新建一本书"));
        return;
    }
    // The largest page index returned so far, -1 while none; max() keeps an earlier success when a
    // later file fails. Adding two pictures that become pages 3 and 4 shows page 4.
    int added = -1;
    QStringList problems;
    for (const QString &file : files) {
        QString error;
        if (authoring::isPdf(file)) {
            // Each page of a PDF is rendered at the chosen resolution and added as its own page.
            const QList<QImage> rendered = authoring::renderPdf(file, m_pdfDpi->value(), error);
            for (const QImage &page : rendered)
                added = std::max(added, m_editor.addPageImage(page, error));
        } else {
            added = std::max(added, m_editor.addPagePicture(file, error));
        }
        if (!error.isEmpty())
            problems << error;
    }
    // The problems of all files are shown together, one per line, after the loop.
    if (!problems.isEmpty())
        QMessageBox::warning(this, windowTitle(), problems.join(QLatin1Char('\n')));
    if (added >= 0)
        showPage(added);
}

void StudioWindow::setTrack(const QString &file)
{
    // A track belongs to a page, so one must be shown.
    if (m_page < 0) {
        status(QStringLiteral("先添加书页"));
        return;
    }
    QString error;
    // On success the views follow through the changed signal.
    if (!m_editor.setPageTrack(m_page, file, error))
        QMessageBox::warning(this, windowTitle(), error);
}

void StudioWindow::bookChanged()
{
    const auto &book = m_editor.book();
    // Every change is written at once, so nothing is lost when the studio ends.
    if (!m_editor.folder().isEmpty()) {
        QString error;
        if (!m_editor.save(error))
            status(QStringLiteral("保存失败：") + error);
    }
    {
        // Blocked so refilling the list does not report row changes that would show another page.
        const QSignalBlocker quiet(m_pages);
        m_pages->clear();
        for (const auto &p : book.pages)
            m_pages->addItem(QStringLiteral("第 %1 页（%2 个点读区）").arg(p.firstPage).arg(p.items.size()));
    }
    // Keeps m_page in range: with 3 pages shown at 2, removing one moves it to 1; a book that
    // gains its first page shows page 0.
    if (m_page >= book.pages.size())
        m_page = static_cast<int>(book.pages.size()) - 1;
    if (m_page < 0 && !book.pages.isEmpty())
        m_page = 0;
    const QSignalBlocker quiet(m_pages);
    m_pages->setCurrentRow(m_page);
    // The picture is loaded again only when the page's file differs from the name showPage tagged
    // on m_picture; otherwise only the items are redrawn.
    if (m_page >= 0 && book.pages.at(m_page).picture != m_picture.text(QStringLiteral("studio-file")))
        showPage(m_page);
    else
        refreshItems();
}

void StudioWindow::showPage(int page)
{
    // Pending results are for one page; going to another discards them.
    if (m_page != page)
        discardProposals();
    m_page = page;
    // A shown page starts with nothing selected.
    m_selected = -1;
    m_picture = QImage();
    if (page >= 0 && page < m_editor.book().pages.size()) {
        const QString name = m_editor.book().pages.at(page).picture;
        // A file that does not load gives a null image, and the page view then shows nothing.
        m_picture = QImage(QDir(m_editor.folder()).filePath(name));
        // The name is kept on the image for bookChanged to compare.
        m_picture.setText(QStringLiteral("studio-file"), name);
    }
    {
        const QSignalBlocker quiet(m_pages);
        m_pages->setCurrentRow(page);
    }
    refreshItems();
}

void StudioWindow::refreshItems()
{
    const bool any = m_page >= 0 && m_page < m_editor.book().pages.size();
    const QList<StudioItem> items = any ? m_editor.book().pages.at(m_page).items : QList<StudioItem>{};
    // Keeps the selection in range: 3 items with 4 selected gives 2; no items gives -1.
    if (m_selected >= items.size())
        m_selected = static_cast<int>(items.size()) - 1;
    m_pageView->showPage(m_picture, items, m_selected);
    // The page view rebuilt its scene, so pending rectangles for this page are drawn again.
    if (m_pendingPage == m_page && !m_pendingItems.isEmpty()) {
        QList<QRect> rects;
        for (const StudioItem &it : m_pendingItems)
            rects << it.rect;
        m_pageView->showProposals(rects);
    }
    m_itemPanel->showItems(items, m_selected);
    // The track is reloaded only when the page's track file changed.
    loadTrack();
    QList<QPair<double, double>> stretches;
    for (const StudioItem &it : items)
        stretches.append({it.start, it.end});
    // Pending stretches for this page are shown in place of the book's.
    m_waveform->setStretches(m_pendingPage == m_page && !m_pendingStretches.isEmpty() ? m_pendingStretches : stretches,
                             m_selected);
}

void StudioWindow::selectItem(int index)
{
    // Only the marks change: the page's rectangles stay, since one may be under the mouse.
    m_selected = index;
    m_pageView->select(index);
    // Only m_page >= 0 is checked before indexing the book's pages.
    const QList<StudioItem> items = m_page >= 0 ? m_editor.book().pages.at(m_page).items : QList<StudioItem>{};
    m_itemPanel->showItems(items, m_selected);
    QList<QPair<double, double>> stretches;
    for (const StudioItem &it : items)
        stretches.append({it.start, it.end});
    m_waveform->setStretches(m_pendingPage == m_page && !m_pendingStretches.isEmpty() ? m_pendingStretches : stretches,
                             m_selected);
}

QByteArray StudioWindow::trackBytes() const
{
    QFile f(QDir(m_editor.folder()).filePath(m_trackFile));
    // An empty name or a file that cannot be opened gives empty bytes.
    return !m_trackFile.isEmpty() && f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void StudioWindow::loadTrack()
{
    const QString file = m_editor.book().trackFileOf(m_page);
    // The same file keeps what the player and waveform already hold.
    if (file == m_trackFile)
        return;
    m_trackFile = file;
    const QByteArray bytes = trackBytes();
    m_player->load(bytes);
    m_waveform->setTrack(bytes);
}

void StudioWindow::proposeRegions()
{
    if (m_picture.isNull()) {
        status(QStringLiteral("先添加书页"));
        return;
    }
    // False while an earlier job is still running.
    if (!m_runner->proposeRegions(m_picture, m_page))
        return status(QStringLiteral("还在找，请稍候"));
    status(QStringLiteral("正在找这一页的句子……"));
}

void StudioWindow::alignStretches()
{
    if (m_page < 0 || m_editor.book().pages.at(m_page).items.isEmpty()) {
        status(QStringLiteral("这一页还没有点读区"));
        return;
    }
    const QByteArray bytes = trackBytes();
    if (bytes.isEmpty()) {
        status(QStringLiteral("这一页还没有录音"));
        return;
    }
    // The page's texts go to the worker together with the track's bytes.
    if (!m_runner->alignTexts(bytes, authoring::alignmentTexts(m_editor.book().pages.at(m_page)), m_page))
        return status(QStringLiteral("还在计算，请稍候"));
    status(QStringLiteral("正在把句子对到录音上……"));
}

void StudioWindow::showPending(const QString &text)
{
    m_pendingText->setText(text);
    m_pendingBar->show();
    status(text);
}

void StudioWindow::acceptProposals()
{
    if (m_pendingPage < 0 || m_pendingPage >= m_editor.book().pages.size())
        return;
    // Copied before discardProposals clears them and redraws the page.
    const int page = m_pendingPage;
    const QList<StudioItem> items = m_pendingItems;
    const QList<QPair<double, double>> stretches = m_pendingStretches;
    discardProposals();
    if (!items.isEmpty()) {
        // The item count before adding is taken as the first new item's index: 5 items before
        // selects item 5.
        const qsizetype before = m_editor.book().pages.at(page).items.size();
        m_editor.addItems(page, items, QStringLiteral("接受找到的句子"));
        // The first accepted item is selected, its fields beside it to be checked.
        if (page == m_page) {
            selectItem(static_cast<int>(before));
            m_pageView->setFocus();
        }
    }
    if (!stretches.isEmpty())
        m_editor.setStretches(page, 0, stretches, QStringLiteral("接受对齐的录音段"));
    status(QStringLiteral("已接受"));
}

void StudioWindow::discardProposals()
{
    // Only a pending result needs the page redrawn without it.
    const bool had = m_pendingPage >= 0;
    m_pendingItems.clear();
    m_pendingStretches.clear();
    m_pendingPage = -1;
    m_pendingBar->hide();
    if (had) {
        m_pageView->showProposals({});
        refreshItems();
    }
}

void StudioWindow::startTapAlong()
{
    if (m_page < 0 || m_trackFile.isEmpty() || m_editor.book().pages.at(m_page).items.isEmpty()) {
        status(QStringLiteral("跟读标记需要点读区和录音"));
        return;
    }
    const auto &items = m_editor.book().pages.at(m_page).items;
    // Marking starts at the selected item, or the first when none is.
    const int first = std::max(0, m_selected);
    // Listening starts where the item before ends, or at the track's start.
    const double from = first > 0 ? items.at(first - 1).end : 0.0;
    // Covers the items from `first` to the end: 6 items with item 2 selected gives 4 items,
    // listening from the end of item 1.
    m_tapAlong.begin(first, static_cast<int>(items.size()) - first);
    m_player->playFrom(from);
    status(QStringLiteral("跟读标记：每句开始时按空格，结束按 Esc（从第 %1 句起）").arg(first + 1));
}

void StudioWindow::tap()
{
    // Read before the tap, which moves on to the next item.
    const int next = m_tapAlong.nextItem();
    if (!m_tapAlong.tap(m_player->position())) {
        // A tap that is refused stops playback, and the stopped handler finishes the marking if it
        // is still running.
        m_player->stop();
        return;
    }
    if (next >= 0)
        status(QStringLiteral("第 %1 句开始").arg(next + 1));
}

void StudioWindow::finishTapAlong()
{
    if (m_tapAlong.running()) {
        // The current position closes the marking before playback stops.
        m_tapAlong.finish(m_player->position());
        m_player->stop();
    }
    const auto stretches = m_tapAlong.stretches();
    if (!stretches.isEmpty())
        m_editor.setStretches(m_page, m_tapAlong.firstItem(), stretches, QStringLiteral("跟读标记"));
    status(QStringLiteral("标记了 %1 句").arg(stretches.size()));
}

void StudioWindow::keyPressEvent(QKeyEvent *event)
{
    // Page Down and Page Up move one page while another page lies that way.
    if (event->key() == Qt::Key_PageDown && m_page + 1 < m_editor.book().pages.size())
        return showPage(m_page + 1);
    if (event->key() == Qt::Key_PageUp && m_page > 0)
        return showPage(m_page - 1);
    QMainWindow::keyPressEvent(event);
}

void StudioWindow::playItem(int index)
{
    if (m_page < 0 || index < 0 || index >= m_editor.book().pages.at(m_page).items.size())
        return;
    const StudioItem &it = m_editor.book().pages.at(m_page).items.at(index);
    // Written as !(end > start), so an unset or reversed stretch is not played.
    if (!(it.end > it.start)) {
        status(QStringLiteral("第 %1 个点读区还没有录音段").arg(index + 1));
        return;
    }
    m_player->playStretch(it.start, it.end);
}

bool StudioWindow::buildBook()
{
    if (m_editor.folder().isEmpty())
        return false;
    QString error;
    // Saved first, so the build reads the manifest as it now stands.
    if (!m_editor.save(error)) {
        QMessageBox::warning(this, windowTitle(), error);
        return false;
    }
    // The built book is written into the book's folder.
    const QString out = QDir(m_editor.folder()).filePath(QStringLiteral("korvana.dat"));
    const book::BuildOutcome built = book::buildBook(m_editor.manifestPath(), out);
    if (!built.ok) {
        QMessageBox::warning(this, QStringLiteral("生成点读书"), built.summary(out));
        return false;
    }
    status(built.summary(out));
    return true;
}

void StudioWindow::tryBook()
{
    if (!buildBook())
        return;
    // The player is released before the reader starts.
    m_player->release();
    QString error;
    // The reader is opened on the book just built, with the book's folder.
    if (!m_tryOut->start(TryOut::findReader(m_reader), QDir(m_editor.folder()).filePath(QStringLiteral("korvana.dat")),
                         m_editor.folder(), error))
        QMessageBox::warning(this, QStringLiteral("试读"), error);
    else
        status(QStringLiteral("试读：点读程序已打开"));
}

void StudioWindow::status(const QString &text)
{
    statusBar()->showMessage(text);
}

void StudioWindow::closeEvent(QCloseEvent *event)
{
    // Playback stops, the book is saved, and the window closes even if saving fails, after a
    // warning.
    m_player->stop();
    QString error;
    if (!m_editor.folder().isEmpty() && !m_editor.save(error))
        QMessageBox::warning(this, windowTitle(), error);
    event->accept();
}

} // namespace korvana::studio
