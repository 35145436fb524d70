#pragma once

#include "browser/EventDetails.h"
#include "browser/PlaybackDecoder.h"

#include <QElapsedTimer>
#include <QString>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QToolButton;

namespace varnok {

class FittedPicture;

// Plays a clip or compressed recording the monitor made, or shows a snapshot,
// fitted into the widget, with a play/pause button and the place in the
// file. A file that cannot be played shows why instead.
//
// Threads: the widget is the window's thread's. Each opened file is decoded
// on a thread of the widget's own pool (PlaybackDecoder) a few pictures
// ahead; the window's thread takes them at the file's frame times by a
// timer and only paints. Opening another file or clearing cancels the
// decoding without waiting for it; the destructor waits for the pool,
// which a cancelled decoding leaves within about one frame's decoding.
class FilePlayer : public QWidget {
public:
    explicit FilePlayer(QWidget* parent = nullptr);
    ~FilePlayer() override;
    // Shows the file's first picture and plays it from the start; a JPEG snapshot is shown still.
    void open(const QString& path);
    // Stops playing and shows nothing.
    void clear();

private:
    void advance();
    bool takeOpening();
    void showPicture(PlaybackDecoder::Picture picture);
    void waitUntil(double seconds);
    void finish();
    void showFailure(const QString& reason);
    void playOrPause();
    void setPlaying(bool playing);
    double position() const;
    double endSeconds() const;
    void showPosition(double seconds);
    void stopDecoding();

    QThreadPool pool_;
    FittedPicture* picture_;
    QLabel* message_;
    QToolButton* playButton_;
    QLabel* position_;
    QTimer due_;  // the next picture's time, or the end's
    QString path_;
    std::shared_ptr<PlaybackDecoder> decoder_;
    std::optional<PlaybackDecoder::Opening> opening_;
    std::optional<PlaybackDecoder::Picture> next_;
    std::optional<double> shownSeconds_;  // of the picture shown
    bool playing_ = false;
    bool finished_ = false;
    // The file's time runs as clockStart_ plus the clock while playing, and
    // stands at clockStart_ while paused.
    double clockStart_ = 0;
    QElapsedTimer clock_;
};

// A FilePlayer made for the event browser to play a file in its own pane.
EmbeddedPlayer embeddedFilePlayer(QWidget* parent);

}  // namespace varnok
