#pragma once
// The sounds of trading events: one switch and one file per event (the
// main window's settings), the rule for an event that comes while a sound
// still plays, and the player over Qt Multimedia. No audio device, a file
// that is missing or unreadable: silence, never an error.
#include <memory>
#include <string>

#include "shell/Settings.h"

class QMediaPlayer;
class QAudioOutput;

//! Plays one file at a time, in the background.
class ISoundPlayer {
public:
    virtual ~ISoundPlayer() = default;
    //! Starts the file, stopping what plays; never raises.
    virtual void Play(const std::string& file) = 0;
    //! A sound started here is still playing.
    virtual bool IsPlaying() const = 0;
    //! The file last given to Play.
    virtual const std::string& CurrentFile() const = 0;
};

//! The player over QMediaPlayer. "Playing" is its own flag, set at Play and
//! cleared at the end of the media, a stop or an error: the media player's
//! state arrives later, and two events of one loop turn must see the first
//! one playing.
//! Making the media backend ready (its libraries, the audio devices) takes a
//! good part of the program's start: it is done by Prepare, at the latest by
//! the first Play.
class QtSoundPlayer : public ISoundPlayer {
public:
    QtSoundPlayer();
    ~QtSoundPlayer() override;
    //! Makes the media player ready; once.
    void Prepare();
    void Play(const std::string& file) override;
    bool IsPlaying() const override { return playing_; }
    const std::string& CurrentFile() const override { return file_; }

private:
    std::unique_ptr<QMediaPlayer> player_;
    std::unique_ptr<QAudioOutput> output_;
    std::string file_;
    bool playing_ = false;
};

//! Chooses the FFmpeg media backend (it decodes WAV and MP3 by itself),
//! unless the user chose one; before the first player is made.
void ChooseMediaBackend();

//! The folder the program's own sounds lie in ("<folder>/Sounds/"), ending
//! in "/": beside the program, or in its share folder when installed.
std::string ProgramSoundBase();

//! Plays an event's sound (`forced` false) or a tried one (`forced` true,
//! from the sound options): no event sound during the first load; an event
//! while a sound plays plays the sound of several events instead (when that
//! is on and is not already playing) or nothing.
void PlayDealSound(ISoundPlayer& player, const MainFormSettings& sounds, bool firstUpdatePending,
                   const std::string& file, bool forced);
