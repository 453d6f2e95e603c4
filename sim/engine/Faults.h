#pragma once
// Ways a session can misbehave on purpose, each switchable at run time.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sim {

//! What happens when the output stream reaches a cut point.
enum class CutAction { Hold, Close, Reset };

//! How numbered answers leave the server.
enum class AnswerMode {
    Normal,     // stored and pushed at once, one letter each
    Hold,       // neither stored nor pushed until released (or a delay runs out)
    Reverse,    // an answer waits for the next one and follows it ("2 before 1")
    Duplicate,  // stored and pushed twice
    Drop,       // never stored, never pushed
    Beyond,     // stored, but pushed under the number after the last request
    Merge,      // stored and pushed several to a letter
};

//! Refuse matching requests with a code. Zero filters match anything.
struct Refusal {
    std::uint16_t code = 0;
    int count = 1;           // requests still to refuse; -1 for ever
    int oper = 0;            // 6 delete, 10 create, 11 change, 17 shut down
    int type = 0;            // object type of a create, or of the object changed or deleted
    std::uint32_t gid = 0;   // group of the request
};

struct Faults {
    // Output shaping.
    std::size_t chunkSize = 0;  // bytes per send, 0 for as many as the socket takes
    int chunkDelayMs = 0;       // pause between two sends of a split stream
    int mergeFrames = 0;        // 2 or more: this many frames leave in one send
    int frameDelayMs = 0;       // every frame waits this long before it leaves

    // A cut in the stream: `cutAfter` bytes into the next frame (or into the
    // refresh answer numbered `cutAtRefreshAnswer`, counting from 1 after
    // the fault is set) the stream is held, closed or reset.
    bool cutNext = false;
    int cutAtRefreshAnswer = 0;
    std::size_t cutAfter = 0;
    CutAction cutAction = CutAction::Hold;

    // Numbered answers.
    AnswerMode answerMode = AnswerMode::Normal;
    int answerModeCount = -1;  // answers the mode still applies to; -1 for ever
    int answerDelayMs = 0;     // Hold: 0 waits for a release
    int mergeAnswers = 2;      // Merge: answers to a letter
    std::vector<Refusal> refusals;

    // Group refresh.
    std::set<std::uint32_t> silentGroups;         // requests get no answer at all
    std::map<std::uint32_t, int> restartGroups;   // the next n requests get "restart"
    std::set<std::uint32_t> unknownGroups;        // requests are answered as for a group not held
};

//! Broken length words for the fault that sends them (each closes after).
enum class BadLength {
    Zero,       // a length word of 0
    TooLong,    // one byte more than the terminal's receive buffer holds
    Negative,   // 2^31
    Truncated,  // a frame that ends early: the stream closes mid-body
};

// The decisions the faults make as the session goes; each uses up what it
// takes (a one-off cut, a counted refusal, a counted restart).

//! Where the next frame is cut, if the faults cut it: `refreshAnswer` says
//! whether the frame answers a group request.
std::optional<std::size_t> TakeCut(Faults& f, bool refreshAnswer);
//! The code a request is refused with, if a refusal matches it (0 becomes
//! 0xFFFF, since an answer of 0 would be a success).
std::optional<std::uint16_t> TakeRefusal(Faults& f, int oper, int type, std::uint32_t gid);
//! Whether a group's requests go unanswered.
bool IsSilent(const Faults& f, std::uint32_t gid);
//! Whether a group request is to be answered with "restart".
bool TakeRestart(Faults& f, std::uint32_t gid);
//! The bytes of a broken length word fault (then the connection closes).
std::string BadLengthBytes(BadLength kind);

}  // namespace sim
