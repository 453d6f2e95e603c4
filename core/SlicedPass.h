#pragma once
// A pass over the members of a long list (every instrument of the market)
// that a timer makes again and again, done in slices: each turn of the event
// loop handles at most a slice of members, and the loop gets its turn
// (paints, input, the stream's letters) between two slices, so that the
// pass never holds the UI thread for the whole list. The owner runs the
// first slice from its timer and posts the next one while Slice answers
// false.
//
// The members are visited by their place in the list, first to last, each
// once a pass. A member added or removed while a pass is under way may be
// missed or visited twice by that pass: the next pass visits it.
#include <algorithm>
#include <cstddef>

class TSlicedPass {
public:
    explicit TSlicedPass(std::size_t slice) : slice_(std::max<std::size_t>(slice, 1)) {}

    //! Begins a pass from the first member unless one is under way (a tick
    //! that comes while the last pass goes on leaves it to go on); answers
    //! whether it began one.
    bool Start() {
        if (running_) return false;
        running_ = true;
        next_ = 0;
        return true;
    }
    bool Running() const { return running_; }
    //! Drops the pass under way.
    void Stop() { running_ = false; }

    //! Visits the next slice of a list of `count` members, visit(i) for
    //! each place i; `count` is asked afresh at each slice. Answers whether
    //! the pass is over (true when none is under way).
    template <class Visit>
    bool Slice(std::size_t count, Visit visit) {
        if (!running_) return true;
        const std::size_t end = std::min(count, next_ + slice_);
        while (next_ < end) visit(next_++);
        if (next_ >= count) running_ = false;
        return !running_;
    }

private:
    std::size_t slice_;
    std::size_t next_ = 0;
    bool running_ = false;
};
