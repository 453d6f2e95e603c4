/*
 * Stores a login's answers for a repeat request and turns each new one into the letters to send
 * now, as the fault mode asks. Answer sends an answer or parks it in held_, reversed_ or merged_,
 * and TakeHeld and ReleaseAll let parked ones out later. An answer is stored when it is let out,
 * but one gathered for a merge is stored at once and a dropped one not at all.
 */
#include "sim/engine/AnswerBook.h"

#include <algorithm>

namespace sim {

void AnswerBook::Reset() {
    stored_.clear();
    first_ = 1;
    held_.clear();
    reversed_.reset();
    merged_.clear();
}

namespace {

// How far n lies from the first unanswered number, counted as the terminal
// counts: below it (the answers already taken) comes out past half the range.
std::uint16_t Distance(std::uint16_t n, std::uint16_t first) { return static_cast<std::uint16_t>(n - first); }

}  // namespace

// With first 65535, number 1 lies at distance 2 and stays, while 65534 lies at distance 65535 and
// goes.
void AnswerBook::ForgetBelow(std::uint16_t first) {
    first_ = first;
    std::erase_if(stored_, [first](const auto& entry) { return Distance(entry.first, first) >= 0x8000; });
}

std::vector<AnswerBook::Pair> AnswerBook::Stored() const {
    std::vector<Pair> pairs(stored_.begin(), stored_.end());
    // The map runs in plain numeric order, which puts 1 before 65535 after a wrap; with first_
    // 65534 their distances 3 and 1 put 65535 first.
    std::stable_sort(pairs.begin(), pairs.end(),
                     [this](const Pair& a, const Pair& b) { return Distance(a.first, first_) < Distance(b.first, first_); });
    return pairs;
}

AnswerBook::Letters AnswerBook::Answer(Pair answer, Faults& f, std::uint16_t lastNumber, bool& holdTimer) {
    holdTimer = false;
    // Copied before the count runs down, so the last counted answer still goes by the fault mode.
    // A count of 0 leaves the mode in force.
    const AnswerMode mode = f.answerMode;
    if (f.answerModeCount > 0 && --f.answerModeCount == 0) f.answerMode = AnswerMode::Normal;
    Letters out;
    switch (mode) {
    case AnswerMode::Normal:
        Store(answer);
        out.push_back({answer});
        break;
    case AnswerMode::Hold:
        held_.push_back(answer);
        holdTimer = f.answerDelayMs > 0;
        return out;
    case AnswerMode::Reverse:
        // Answers 5 and 6 leave as 6, 5: the first waits here, and the second goes out with
        // Reversed adding the first behind it.
        if (!reversed_) {
            reversed_ = answer;
            return out;
        }
        Store(answer);
        out.push_back({answer});
        break;
    case AnswerMode::Duplicate:
        Store(answer);
        out.push_back({answer});
        out.push_back({answer});
        break;
    case AnswerMode::Drop: return out;
    case AnswerMode::Beyond:
        Store(answer);
        out.push_back({{NextNumber(lastNumber), answer.second}});
        break;
    case AnswerMode::Merge:
        Store(answer);
        merged_.push_back(answer);
        if (static_cast<int>(merged_.size()) >= std::max(1, f.mergeAnswers)) {
            out.push_back(std::move(merged_));
            merged_.clear();
        }
        return out;
    }
    Reversed(out);
    return out;
}

void AnswerBook::Reversed(Letters& out) {
    if (!reversed_) return;
    Store(*reversed_);
    out.push_back({*reversed_});
    reversed_.reset();
}

AnswerBook::Letters AnswerBook::TakeHeld() {
    Letters out;
    for (const Pair& p : held_) {
        Store(p);
        out.push_back({p});
    }
    held_.clear();
    return out;
}

AnswerBook::Letters AnswerBook::ReleaseAll() {
    Letters out = TakeHeld();
    Reversed(out);
    if (!merged_.empty()) {
        out.push_back(std::move(merged_));
        merged_.clear();
    }
    return out;
}

}  // namespace sim
