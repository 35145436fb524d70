/*
 * Shows one event and offers its files for playing, revealing and deleting. It is filled in two
 * steps: present() sets the event and its measures, and showLook() later brings the picture and
 * which files are still there. The rows of files_, event_->files and present_ share one index, and
 * a change of row leads to fileChosen(), which sets the buttons. clear() returns all of it to the
 * empty state, and present() begins with it.
 */
#include "app/EventDetails.h"

#include "app/Accessibility.h"
#include "app/EventTexts.h"
#include "app/QtText.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QUrl>
#include <QVBoxLayout>

namespace varnok {
namespace {

// A recording or clip is what one comes to play; a snapshot only when alone.
int firstToPlay(const std::vector<IndexedFile>& files, const std::vector<bool>& present)
{
    // Stays -1 until a snapshot that is there turns up; any other kind that is there returns at
    // once. For a snapshot there, a clip gone and a clip there, the answer is 2; without the last
    // one it is 0.
    int first = -1;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!present[i])
            continue;
        if (files[i].kind != "snapshot")
            return static_cast<int>(i);
        if (first < 0)
            first = static_cast<int>(i);
    }
    // With all files gone the first row is still chosen, so that its folder can be opened. An
    // empty list gives -1, no row.
    return first < 0 && !files.empty() ? 0 : first;
}

}  // namespace

EventDetails::EventDetails(const PlayerFactory& player, QWidget* parent) : QWidget(parent)
{
    // Before build(), which places the player's widget in the layout. An empty factory would throw
    // if it were called.
    if (player)
        player_ = player(this);
    build();
    connect(&files_, &QListWidget::currentRowChanged, this, [this] { fileChosen(); });
    connect(&play_, &QPushButton::clicked, this, [this] { playChosen(); });
    connect(&playHere_, &QPushButton::clicked, this, [this] {
        player_.widget->show();
        player_.open(chosenPath());
    });
    connect(&reveal_, &QPushButton::clicked, this, [this] {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(chosenPath()).absolutePath()));
    });
    connect(&delete_, &QPushButton::clicked, this, [this] {
        // Looked up at each click, since the owner sets it after construction, if at all.
        if (deleteAsked)
            deleteAsked();
    });
    // Last, as it needs the built controls: it sets the buttons to their disabled state for no
    // event.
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
    // Where the embedded player goes: shown when it plays.
    if (player_.widget) {
        player_.widget->setObjectName(QStringLiteral("player"));
        player_.widget->setAccessibleName(QStringLiteral("播放器"));
        player_.widget->hide();
        layout->addWidget(player_.widget);
    }
    layout->addWidget(&measures_);
    layout->addWidget(&files_);
    layout->addLayout(buttons);
    playHere_.setVisible(player_.widget != nullptr);
}

void EventDetails::present(const IndexedEvent& event)
{
    // Takes the former event's picture, files and playback away first, so that they do not stand
    // beside the new measures until the look arrives.
    clear();
    event_ = event;
    measures_.setText(measuresText(event));
    delete_.setEnabled(true);
}

// A look read for an earlier copy of the event (live, before a file was
// added) is not this one's: its next look follows.
void EventDetails::showLook(const EventLook& look)
{
    // Equal sizes also keep firstToPlay and fillFiles from reading past the end of the flags.
    if (!event_ || event_->id != look.event || look.present.size() != event_->files.size())
        return;
    // Fitted inside the label with its proportions kept: 720x720 becomes 270x270 in the 360x270
    // area.
    if (!look.picture.isNull())
        picture_.setPixmap(QPixmap::fromImage(
            look.picture.scaled(kEventPictureSize, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    fillFiles(look.present);
}

void EventDetails::clear()
{
    // Reset before the list is emptied: that can signal a row change, and fileChosen() must then
    // find no event.
    event_.reset();
    present_.clear();
    picture_.clear();
    measures_.clear();
    files_.clear();
    if (player_.widget) {
        player_.clear();
        player_.widget->hide();
    }
    delete_.setEnabled(false);
    // Called directly because the list signals nothing when no row was chosen before.
    fileChosen();
}

std::optional<std::int64_t> EventDetails::shownEvent() const
{
    return event_ ? std::optional(event_->id) : std::nullopt;
}

void EventDetails::playChosen()
{
    // Checked here too, as callers other than the button, which is disabled for a missing file,
    // can reach this.
    if (chosenIsThere())
        QDesktopServices::openUrl(QUrl::fromLocalFile(chosenPath()));
}

void EventDetails::fillFiles(const std::vector<bool>& present)
{
    // Stored before the rows change, because choosing a row below runs fileChosen(), which reads
    // these flags.
    present_ = present;
    files_.clear();
    for (std::size_t i = 0; i < event_->files.size(); ++i)
        files_.addItem(fileText(event_->files[i], present_[i]));
    files_.setCurrentRow(firstToPlay(event_->files, present_));
}

void EventDetails::fileChosen()
{
    const bool there = chosenIsThere();
    play_.setEnabled(there);
    playHere_.setEnabled(there);
    // Needs only a path: the folder of a file that is gone can still be opened.
    reveal_.setEnabled(!chosenPath().isEmpty());
}

QString EventDetails::chosenPath() const
{
    const int row = files_.currentRow();
    if (!event_ || row < 0 || row >= static_cast<int>(event_->files.size()))
        return {};
    return toQString(event_->files[static_cast<std::size_t>(row)].path);
}

bool EventDetails::chosenIsThere() const
{
    // With no row chosen, -1 turns into a huge index; the size test stops it, and also covers the
    // time before the first look.
    const auto row = static_cast<std::size_t>(files_.currentRow());
    return !chosenPath().isEmpty() && row < present_.size() && present_[row];
}

}  // namespace varnok
