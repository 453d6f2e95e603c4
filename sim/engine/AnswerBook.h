#pragma once
// The numbered answers of one login: those stored for a repeat request, and
// the answer-mode faults that hold, reorder, repeat, drop, renumber or merge
// them on their way out.
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "sim/engine/Faults.h"

namespace sim {

//! The number of the request after n: 16 bits and never 0, since a word 0
//! ends the answer letter (65 535 is followed by 1).
inline std::uint16_t NextNumber(std::uint16_t n) { return n == 0xFFFF ? 1 : static_cast<std::uint16_t>(n + 1); }

class AnswerBook {
public:
    using Pair = std::pair<std::uint16_t, std::uint16_t>;  // request number, code
    using Letters = std::vector<std::vector<Pair>>;       // answer letters to send, in order

    //! A new login: nothing stored, nothing kept back.
    void Reset();
    //! Drops the stored answers below the request's first unanswered number,
    //! in serial order: after the wrap, 65 535 comes before 1.
    void ForgetBelow(std::uint16_t first);
    //! The stored answers, from the first unanswered number on.
    std::vector<Pair> Stored() const;

    //! An answer under the mode the faults set (a counted mode is used up);
    //! answers the letters to send now. `holdTimer` is set when a held
    //! answer is to go out after the faults' delay (TakeHeld).
    Letters Answer(Pair answer, Faults& f, std::uint16_t lastNumber, bool& holdTimer);
    //! The held answers, stored and one to a letter.
    Letters TakeHeld();
    //! Everything kept back: the held answers, the one waiting to go
    //! second, the ones gathered for a merge.
    Letters ReleaseAll();

private:
    void Store(const Pair& p) { stored_[p.first] = p.second; }
    //! An answer held back to go out second follows the one just sent.
    void Reversed(Letters& out);

    std::map<std::uint16_t, std::uint16_t> stored_;
    std::uint16_t first_ = 1;  // the last first index the terminal named
    std::vector<Pair> held_;
    std::optional<Pair> reversed_;
    std::vector<Pair> merged_;
};

}  // namespace sim
