#pragma once

#include "browser/EventReads.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

namespace varnok {

// The chosen event's picture, as large as the pane shows it.
inline constexpr QSize kEventPictureSize{360, 270};

// A player inside the browser, for a file chosen there.
struct EmbeddedPlayer {
    QWidget* widget = nullptr;  // owned by the parent given to the factory
    std::function<void(const QString& path)> open;
    std::function<void()> clear;
};
using PlayerFactory = std::function<EmbeddedPlayer(QWidget* parent)>;

// The chosen event: its picture large, its measures, its files, and what can
// be done with them: played by the desktop's player or the embedded one (in
// the picture's place, until another file is chosen), shown in their
// folder, deleted (`deleteAsked`). A
// snapshot chosen among the files shows in the picture's place, once read
// (`pictureWanted`). A file gone shows as gone. Lives on the window's thread.
class EventDetails : public QWidget {
public:
    // Without a `player` factory there is no embedded player.
    explicit EventDetails(const PlayerFactory& player, QWidget* parent = nullptr);

    // Its measures at once; its picture and files once looked at (showLook).
    void present(const IndexedEvent& event);
    // The event shown, as it is now that it ran on: its measures at once, its
    // picture and files at its next look; the file chosen and played stay.
    // False when it is not the one shown or did not change: no look is due.
    bool follow(const IndexedEvent& event);
    void showLook(const EventLook& look);
    // The snapshot at `path` read for `pictureWanted`; shown while chosen.
    void showSnapshot(const QString& path, const QImage& picture);
    void clear();
    std::optional<std::int64_t> shownEvent() const;

    // The chosen file in the desktop's player, when it is there.
    void playChosen();

    std::function<void()> deleteAsked;
    std::function<void(const QString& path)> pictureWanted;

private:
    void build();
    // Keeps the file chosen when it is still listed.
    void fillFiles(const std::vector<bool>& present);
    void fileChosen();
    void showChosenPicture();
    void showPicture(const QPixmap& picture);
    void playHere();
    void stopPlaying();
    // The chosen file; empty when none.
    QString chosenPath() const;
    bool chosenIsThere() const;
    bool chosenIsSnapshot() const;

    std::optional<IndexedEvent> event_;
    std::vector<IndexedFile> listed_;  // the files as listed, in order
    std::vector<bool> present_;  // by the listed files' order
    QPixmap eventPicture_;  // its first snapshot or thumbnail
    QString eventSnapshot_;  // the file of eventPicture_; empty for the thumbnail
    QString snapshotShown_;  // another snapshot shown in its place
    QString played_;  // the file in the embedded player
    QLabel picture_;
    QLabel measures_;
    QListWidget files_;
    QPushButton play_;
    QPushButton playHere_;
    QPushButton reveal_;
    QPushButton delete_;
    EmbeddedPlayer player_;
};

}  // namespace varnok
