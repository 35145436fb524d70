#pragma once

#include "app/EventReads.h"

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
// be done with them: played by the desktop's player or the embedded one,
// shown in their folder, deleted (`deleteAsked`). A file gone shows as gone.
// Lives on the window's thread.
class EventDetails : public QWidget {
public:
    // Without a `player` factory there is no embedded player.
    explicit EventDetails(const PlayerFactory& player, QWidget* parent = nullptr);

    // Its measures at once; its picture and files once looked at (showLook).
    void present(const IndexedEvent& event);
    void showLook(const EventLook& look);
    void clear();
    std::optional<std::int64_t> shownEvent() const;

    // The chosen file in the desktop's player, when it is there.
    void playChosen();

    std::function<void()> deleteAsked;

private:
    void build();
    void fillFiles(const std::vector<bool>& present);
    void fileChosen();
    // The chosen file; empty when none.
    QString chosenPath() const;
    bool chosenIsThere() const;

    std::optional<IndexedEvent> event_;
    std::vector<bool> present_;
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
