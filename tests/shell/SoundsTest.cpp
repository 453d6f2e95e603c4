// Sounds: the rule for an event that comes while a sound plays, and the
// real player over Qt Multimedia, headless and without an audio device.
#include <QApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include "shell/Sounds.h"
#include "tests/shell/ShellFixture.h"

namespace {

struct SoundCase {
    const char* name;
    bool playing;
    const char* current;  // the file the player plays now
    bool snd6;
    bool firstUpdate;
    bool forced;
    std::vector<std::string> played;
};

class PlayDealSoundRule : public ::testing::TestWithParam<SoundCase> {};

TEST_P(PlayDealSoundRule, PlaysTheEventTheSeveralEventsSoundOrNothing) {
    MainFormSettings sounds;
    sounds.SndFile6 = "six.wav";
    sounds.Snd6 = GetParam().snd6;
    FakePlayer player;
    player.playing = GetParam().playing;
    player.current = GetParam().current;
    PlayDealSound(player, sounds, GetParam().firstUpdate, "buy.mp3", GetParam().forced);
    EXPECT_EQ(player.played, GetParam().played);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlayDealSoundRule,
    ::testing::Values(SoundCase{"Quiet", false, "", true, false, false, {"buy.mp3"}},
                      SoundCase{"WhilePlaying", true, "sell.mp3", true, false, false, {"six.wav"}},
                      SoundCase{"WhileSeveralPlays", true, "six.wav", true, false, false, {}},
                      SoundCase{"SeveralSwitchedOff", true, "sell.mp3", false, false, false, {}},
                      SoundCase{"DuringTheFirstLoad", false, "", true, true, false, {}},
                      SoundCase{"TriedDuringTheFirstLoad", false, "", true, true, true, {"buy.mp3"}},
                      SoundCase{"TriedWhilePlaying", true, "six.wav", true, false, true, {"buy.mp3"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Waits in the event loop until the player has stopped (or a deadline, so
// that nothing hangs; nothing is timed).
bool StopsPlaying(const QtSoundPlayer& player) {
    QElapsedTimer deadline;
    deadline.start();
    while (player.IsPlaying() && deadline.elapsed() < 20000) QApplication::processEvents(QEventLoop::AllEvents, 50);
    return !player.IsPlaying();
}

TEST(QtSoundPlayer, AMissingFilePlaysNothingAndRaisesNothing) {
    ChooseMediaBackend();
    QtSoundPlayer player;
    EXPECT_NO_THROW(player.Play("/nonexistent/buy.mp3"));
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(player.CurrentFile(), "/nonexistent/buy.mp3");
    EXPECT_NO_THROW(player.Play(""));
    EXPECT_FALSE(player.IsPlaying());
}

class ShippedSounds : public ::testing::TestWithParam<const char*> {};

// Each shipped sound plays to its end, or to an error the player keeps to
// itself (no audio device here): either way the playing flag clears.
TEST_P(ShippedSounds, PlayToTheirEndWithoutADevice) {
    ChooseMediaBackend();
    QtSoundPlayer player;
    player.Play(std::string(ZARQ_SOURCE_DIR) + "/resources/Sounds/" + GetParam());
    EXPECT_TRUE(StopsPlaying(player));
}

INSTANTIATE_TEST_SUITE_P(Files, ShippedSounds,
                         ::testing::Values("buy.mp3", "sell.mp3", "frankfurt_start.mp3", "reject.mp3", "message.mp3",
                                           "tamasha.wav", "train.wav", "mm.wav"));

TEST(ProgramSoundBase, EndsInASlash) {
    EXPECT_TRUE(ProgramSoundBase().ends_with("/"));
}

}  // namespace
