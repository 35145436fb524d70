#include "browser/FilePlayer.h"

#include "widgets/FittedPicture.h"
#include "host/QtText.h"
#include "controls/TimeFormat.h"

#include <QBoxLayout>
#include <QFile>
#include <QLabel>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace varnok {
namespace {

// One more than a decoding at a time: a cancelled one still finishing its
// frame does not hold up the next file.
constexpr int kDecodingThreads = 2;

}  // namespace

FilePlayer::FilePlayer(QWidget* parent)
    : QWidget(parent), picture_(new FittedPicture(this)), message_(new QLabel(this)),
      playButton_(new QToolButton(this)), position_(new QLabel(this))
{
    pool_.setMaxThreadCount(kDecodingThreads);
    picture_->setObjectName(QStringLiteral("picture"));
    picture_->setAccessibleName(QStringLiteral("畫面"));
    message_->setObjectName(QStringLiteral("message"));
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    message_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    playButton_->setObjectName(QStringLiteral("playButton"));
    position_->setObjectName(QStringLiteral("position"));
    position_->setAccessibleName(QStringLiteral("播放位置"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(picture_, 1);
    layout->addWidget(message_, 1);
    auto* controls = new QHBoxLayout;
    controls->addWidget(playButton_);
    controls->addWidget(position_, 1);
    layout->addLayout(controls);

    due_.setSingleShot(true);
    connect(&due_, &QTimer::timeout, this, &FilePlayer::advance);
    connect(playButton_, &QToolButton::clicked, this, &FilePlayer::playOrPause);
    clear();
}

FilePlayer::~FilePlayer()
{
    stopDecoding();
    pool_.waitForDone();
}

void FilePlayer::open(const QString& path)
{
    clear();
    path_ = path;
    setPlaying(true);
    playButton_->setEnabled(true);  // a pause holds the first picture
    // The decoder's news comes as a look at it on this thread; news of a
    // decoder dropped since only makes the player look at the current one.
    decoder_ = std::make_shared<PlaybackDecoder>(QFile::encodeName(path).toStdString(), [this] {
        QMetaObject::invokeMethod(this, &FilePlayer::advance, Qt::QueuedConnection);
    });
    pool_.start([decoder = decoder_] { decoder->run(); });
}

void FilePlayer::clear()
{
    stopDecoding();
    path_.clear();
    opening_.reset();
    next_.reset();
    shownSeconds_.reset();
    finished_ = false;
    clockStart_ = 0;
    clock_.invalidate();
    setPlaying(false);
    picture_->clearPicture();
    picture_->show();
    message_->hide();
    message_->clear();
    position_->clear();
    playButton_->setEnabled(false);
}

void FilePlayer::stopDecoding()
{
    due_.stop();
    if (decoder_)
        decoder_->cancel();
    decoder_.reset();
}

// Shows the next picture when it is due (the first at once), then sets the
// timer for the one after it, or for the end.
void FilePlayer::advance()
{
    if (!decoder_ || !takeOpening())
        return;
    if (!next_)
        next_ = decoder_->take();
    if (next_ && (!shownSeconds_ || (playing_ && next_->seconds <= position()))) {
        showPicture(std::move(*next_));
        next_ = decoder_->take();
    }
    if (!playing_)
        return;
    if (next_) {
        waitUntil(next_->seconds);
        return;
    }
    if (!decoder_->ended())
        return;  // the decoder's news of its next picture comes back here
    if (shownSeconds_ && position() < endSeconds())
        waitUntil(endSeconds());
    else
        finish();
}

// False until the file is open, and when it cannot be played.
bool FilePlayer::takeOpening()
{
    if (opening_)
        return opening_->error.isEmpty();
    opening_ = decoder_->opening();
    if (!opening_)
        return false;
    if (!opening_->error.isEmpty()) {
        showFailure(opening_->error);
        return false;
    }
    if (opening_->still) {
        setPlaying(false);
        playButton_->setEnabled(false);
    }
    return true;
}

void FilePlayer::showPicture(PlaybackDecoder::Picture picture)
{
    // A picture decoded late sets the file's time back to its own: a slow
    // decoding plays slower rather than skip pictures.
    if (!shownSeconds_ || position() > picture.seconds + opening_->frameSeconds) {
        clockStart_ = picture.seconds;
        clock_.restart();
    }
    shownSeconds_ = picture.seconds;
    picture_->setPicture(std::move(picture.image));
    if (!opening_->still)
        showPosition(picture.seconds);
}

void FilePlayer::waitUntil(double seconds)
{
    due_.start(std::max(0, static_cast<int>(std::ceil((seconds - position()) * 1000))));
}

void FilePlayer::finish()
{
    setPlaying(false);
    if (!shownSeconds_) {
        showFailure(QStringLiteral("檔案裡沒有一個完整的畫面"));
        return;
    }
    finished_ = true;
    clockStart_ = endSeconds();
    showPosition(clockStart_);
}

void FilePlayer::showFailure(const QString& reason)
{
    setPlaying(false);
    playButton_->setEnabled(false);
    position_->clear();
    picture_->hide();
    message_->setText(QStringLiteral("無法播放：") + reason);
    message_->show();
}

void FilePlayer::playOrPause()
{
    if (playing_) {
        clockStart_ = position();
        setPlaying(false);
        due_.stop();
    } else if (finished_) {
        const QString path = path_;  // open() clears it
        open(path);
    } else {
        clock_.restart();
        setPlaying(true);
        advance();
    }
}

void FilePlayer::setPlaying(bool playing)
{
    playing_ = playing;
    const QString text = playing ? QStringLiteral("暫停") : QStringLiteral("播放");
    playButton_->setText(text);
    playButton_->setAccessibleName(text);
}

double FilePlayer::position() const
{
    return playing_ && clock_.isValid() ? clockStart_ + static_cast<double>(clock_.elapsed()) / 1000 : clockStart_;
}

// Where the picture shown stops showing.
double FilePlayer::endSeconds() const
{
    return *shownSeconds_ + opening_->frameSeconds;
}

void FilePlayer::showPosition(double seconds)
{
    const double total = std::max(opening_->durationSeconds, seconds);
    position_->setText(toQString(playingTime(seconds) + " / " + playingTime(total)));
}

EmbeddedPlayer embeddedFilePlayer(QWidget* parent)
{
    auto* player = new FilePlayer(parent);
    return {player, [player](const QString& path) { player->open(path); }, [player] { player->clear(); }};
}

}  // namespace varnok
