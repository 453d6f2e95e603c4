#include "shell/Sounds.h"

#include <cstdlib>

#include <QAudioDevice>
#include <QAudioOutput>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QStringList>
#include <QUrl>

QtSoundPlayer::QtSoundPlayer() = default;

void QtSoundPlayer::Prepare() {
    if (player_) return;
    player_ = std::make_unique<QMediaPlayer>();
    output_ = std::make_unique<QAudioOutput>();
    player_->setAudioOutput(output_.get());
    // The devices are listed once, here, and not at the first event's sound.
    QMediaDevices::audioOutputs();
    QObject::connect(player_.get(), &QMediaPlayer::mediaStatusChanged, [this](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::InvalidMedia) playing_ = false;
    });
    QObject::connect(player_.get(), &QMediaPlayer::playbackStateChanged, [this](QMediaPlayer::PlaybackState state) {
        if (state == QMediaPlayer::StoppedState) playing_ = false;
    });
    QObject::connect(player_.get(), &QMediaPlayer::errorOccurred, [this](QMediaPlayer::Error, const QString&) {
        playing_ = false;
    });
}

QtSoundPlayer::~QtSoundPlayer() {
    if (!player_) return;
    player_->disconnect();
    player_->stop();
}

void QtSoundPlayer::Play(const std::string& file) {
    file_ = file;
    try {
        Prepare();
        player_->stop();
        playing_ = false;
        const QString path = QString::fromStdString(file);
        if (path.isEmpty()) return;
        // No audio device: silence. (The media backend may not survive
        // being asked to play without one.) Asked before the file is looked
        // for on the disk: every deal of a busy market asks for its sound.
        if (QMediaDevices::audioOutputs().isEmpty()) return;
        if (!QFileInfo(path).isFile()) return;
        player_->setSource(QUrl::fromLocalFile(path));
        playing_ = true;
        player_->play();
    } catch (...) {
        // A sound that cannot be played is simply not heard.
        playing_ = false;
    }
}

void ChooseMediaBackend() {
    if (!std::getenv("QT_MEDIA_BACKEND")) setenv("QT_MEDIA_BACKEND", "ffmpeg", 1);
}

std::string ProgramSoundBase() {
    const QString app = QCoreApplication::applicationDirPath();
    const QStringList bases{app, app + "/../share/zarq-terminal"};
    for (const QString& base : bases) {
        if (QFileInfo(base + "/Sounds").isDir()) return QDir::cleanPath(base).toStdString() + "/";
    }
    return app.toStdString() + "/";
}

void PlayDealSound(ISoundPlayer& player, const MainFormSettings& sounds, bool firstUpdatePending,
                   const std::string& file, bool forced) {
    if (!forced && firstUpdatePending) return;
    // Every deal asks: the names are not copied on the way.
    const std::string* chosen = &file;
    if (!forced && player.IsPlaying()) {
        if (player.CurrentFile() == sounds.SndFile6 || !sounds.Snd6) return;
        chosen = &sounds.SndFile6;
    }
    player.Play(*chosen);
}
