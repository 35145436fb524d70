/*
 * Shows one event in stages: present() and follow() put up the measures at once, and showLook()
 * later brings the picture and the files found on disk. The list's rows index into listed_ and
 * present_, which change together with the list, so replacing event_ alone leaves the chosen file
 * as it was. A change of the chosen row ends in fileChosen(), which sets the buttons, stops a
 * player whose file is no longer chosen and picks the picture. Other snapshots are asked for
 * through pictureWanted and come back through showSnapshot().
 */
#include "browser/EventDetails.h"

#include "widgets/Accessibility.h"
#include "browser/EventTexts.h"
#include "host/QtText.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QUrl>
#include <QVBoxLayout>

namespace varnok {
namespace {

// A recording or clip is what one comes to play; a snapshot only when alone.
int firstToPlay(const std::vector<IndexedFile>& files, const std::vector<bool>& present)
{
    // Stays -1 until a present file is seen. A present snapshot followed by a present recording
    // gives 1, two snapshots give 0; with nothing present the first row is still picked, and only
    // an empty list gives -1.
    int first = -1;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!present[i])
            continue;
        if (files[i].kind != "snapshot")
            return static_cast<int>(i);
        if (first < 0)
            first = static_cast<int>(i);
    }
    return first < 0 && !files.empty() ? 0 : first;
}

}  // namespace

EventDetails::EventDetails(const PlayerFactory& player, QWidget* parent) : QWidget(parent)
{
    // Made before build(), which lays out the player's widget and hides the button when there is
    // none.
    if (player)
        player_ = player(this);
    build();
    connect(&files_, &QListWidget::currentRowChanged, this, [this] { fileChosen(); });
    connect(&play_, &QPushButton::clicked, this, [this] { playChosen(); });
    connect(&playHere_, &QPushButton::clicked, this, [this] { playHere(); });
    connect(&reveal_, &QPushButton::clicked, this, [this] {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(chosenPath()).absolutePath()));
    });
    connect(&delete_, &QPushButton::clicked, this, [this] {
        if (deleteAsked)
            deleteAsked();
    });
    clear();
}

void EventDetails::build()
{
    picture_.setFixedSize(kEventPictureSize);
    picture_.setAlignment(Qt::AlignCenter);
    measures_.setTextInteractionFlags(Qt::TextSelectableByMouse);
    play_.setText(QStringLiteral("播放"));
    playHere_.setText(QStringLiteral("在此播放"));
    reveal_.setText(QStringLiteral("在資料夾中顯示"));
    delete_.setText(QStringLiteral("刪除"));
    nameControl(picture_, "eventPicture", QStringLiteral("事件畫面"));
    // Read by its text, as the monitor window's value labels are.
    measures_.setObjectName(QStringLiteral("eventMeasures"));
    measures_.setAccessibleDescription(QStringLiteral("事件量測"));
    nameControl(files_, "eventFiles", QStringLiteral("事件檔案"));
    nameControl(play_, "play", play_.text());
    nameControl(playHere_, "playHere", playHere_.text());
    nameControl(reveal_, "showInFolder", reveal_.text());
    nameControl(delete_, "deleteEvent", delete_.text());

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(&play_);
    buttons->addWidget(&playHere_);
    buttons->addWidget(&reveal_);
    buttons->addStretch();
    buttons->addWidget(&delete_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(&picture_);
    // The embedded player takes the picture's place while it plays, at
    // least as large, and whatever height the files' list can spare.
    if (player_.widget) {
        player_.widget->setObjectName(QStringLiteral("player"));
        player_.widget->setAccessibleName(QStringLiteral("播放器"));
        player_.widget->setMinimumSize(kEventPictureSize);
        player_.widget->hide();
        layout->addWidget(player_.widget, 1);
    }
    layout->addWidget(&measures_);
    layout->addWidget(&files_);
    layout->addLayout(buttons);
    // Only after the layout has given the button its parent: shown without one, it would open as a
    // window of its own.
    playHere_.setVisible(player_.widget != nullptr);
}

void EventDetails::present(const IndexedEvent& event)
{
    // Drops the previous event's files and player first, so that nothing of it stays while the
    // look is awaited.
    clear();
    event_ = event;
    measures_.setText(measuresText(event));
    delete_.setEnabled(true);
}

bool EventDetails::follow(const IndexedEvent& event)
{
    if (!event_ || event_->id != event.id || *event_ == event)
        return false;
    // listed_ keeps the old files here: it must match the rows on screen until showLook() refills
    // both.
    event_ = event;
    measures_.setText(measuresText(event));
    return true;
}

// A look read for an earlier copy of the event (live, before a file was
// added) is not this one's: its next look follows.
void EventDetails::showLook(const EventLook& look)
{
    // fillFiles() reads the event's files and these flags by the same position, so their counts
    // must agree.
    if (!event_ || event_->id != look.event || look.present.size() != event_->files.size())
        return;
    eventPicture_ = QPixmap::fromImage(look.picture);
    eventSnapshot_ = toQString(look.snapshot);
    fillFiles(look.present);
}

void EventDetails::showSnapshot(const QString& path, const QImage& picture)
{
    if (!chosenIsSnapshot() || chosenPath() != path)
        return;
    snapshotShown_ = path;
    showPicture(QPixmap::fromImage(picture));
}

void EventDetails::clear()
{
    event_.reset();
    listed_.clear();
    present_.clear();
    eventPicture_ = QPixmap();
    eventSnapshot_.clear();
    snapshotShown_.clear();
    picture_.clear();
    measures_.clear();
    {
        // Blocked because fileChosen() is called once at the end, when all the state is cleared.
        const QSignalBlocker quiet(files_);
        files_.clear();
    }
    stopPlaying();
    delete_.setEnabled(false);
    fileChosen();
}

std::optional<std::int64_t> EventDetails::shownEvent() const
{
    return event_ ? std::optional(event_->id) : std::nullopt;
}

void EventDetails::playChosen()
{
    if (chosenIsThere())
        QDesktopServices::openUrl(QUrl::fromLocalFile(chosenPath()));
}

void EventDetails::fillFiles(const std::vector<bool>& present)
{
    // Live, the same list comes every second: rebuilt, it would lose its scrolling.
    if (listed_ == event_->files && present_ == present) {
        showChosenPicture();
        return;
    }
    // Taken through the old listed_, before the rows it indexes are replaced.
    const QString chosen = chosenPath();
    listed_ = event_->files;
    present_ = present;
    int row = -1;
    {
        // While the list is rebuilt its current row may change more than once. The call of
        // fileChosen() below acts on the final row only, and also runs when the row number stayed
        // the same.
        const QSignalBlocker quiet(files_);
        files_.clear();
        for (std::size_t i = 0; i < listed_.size(); ++i) {
            files_.addItem(fileText(listed_[i], present_[i]));
            if (toQString(listed_[i].path) == chosen)
                row = static_cast<int>(i);
        }
        files_.setCurrentRow(row >= 0 ? row : firstToPlay(listed_, present_));
    }
    fileChosen();
}

void EventDetails::fileChosen()
{
    const bool there = chosenIsThere();
    play_.setEnabled(there);
    playHere_.setEnabled(there);
    // A file that is gone still has a folder to open, so a path is enough here.
    reveal_.setEnabled(!chosenPath().isEmpty());
    // Only a change of path stops the player: a rebuilt list with the same file chosen lets it
    // play on.
    if (!played_.isEmpty() && chosenPath() != played_)
        stopPlaying();
    showChosenPicture();
}

// A snapshot chosen shows in the picture's place; any other file, the
// event's own picture.
void EventDetails::showChosenPicture()
{
    const QString snapshot = chosenIsSnapshot() ? chosenPath() : QString();
    // The event's own snapshot is already held in eventPicture_, so no read is asked for it.
    if (snapshot.isEmpty() || snapshot == eventSnapshot_) {
        snapshotShown_.clear();
        showPicture(eventPicture_);
    } else if (snapshot != snapshotShown_ && pictureWanted) {
        // Until the read comes back, the picture shown before stays. Only showSnapshot() sets
        // snapshotShown_, so the next look asks again if nothing came.
        pictureWanted(snapshot);
    }
}

void EventDetails::showPicture(const QPixmap& picture)
{
    // A null picture empties the label. Others keep their shape: 800x400 becomes 360x180, centred
    // in the fixed frame.
    if (picture.isNull())
        picture_.clear();
    else
        picture_.setPixmap(picture.scaled(kEventPictureSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void EventDetails::playHere()
{
    // Remembered so that fileChosen() can tell when another file is chosen. The button leading
    // here is hidden without a player, so the widget is there.
    played_ = chosenPath();
    picture_.hide();
    player_.widget->show();
    player_.open(played_);
}

void EventDetails::stopPlaying()
{
    played_.clear();
    picture_.show();
    if (!player_.widget)
        return;
    player_.clear();
    player_.widget->hide();
}

QString EventDetails::chosenPath() const
{
    const int row = files_.currentRow();
    if (row < 0 || row >= static_cast<int>(listed_.size()))
        return {};
    return toQString(listed_[static_cast<std::size_t>(row)].path);
}

bool EventDetails::chosenIsThere() const
{
    // With no row chosen, -1 becomes a huge index, but chosenPath() is empty then and the test
    // ends before present_ is read.
    const auto row = static_cast<std::size_t>(files_.currentRow());
    return !chosenPath().isEmpty() && row < present_.size() && present_[row];
}

bool EventDetails::chosenIsSnapshot() const
{
    return chosenIsThere() && listed_[static_cast<std::size_t>(files_.currentRow())].kind == "snapshot";
}

}  // namespace varnok
