#pragma once
// The message strip above the status bar: the texts of received messages
// scroll through it one pixel every 20 ms, critical ones in red and alone,
// the others in black one after the other. The strip keeps copies of the
// texts under the messages' numbers, taken at each collection pass; a
// message that is gone (deleted, or all of them at logout) leaves the strip
// at the next pass, so the strip never draws from a message that is no more.
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include <QWidget>

#include "shell/SessionFacts.h"

//! The two lists of the strip, by message number.
class StripLists {
public:
    //! One collection pass over the messages there are now; true when a
    //! critical message is among them.
    bool Collect(const std::vector<StripEntry>& messages);
    bool Empty() const { return red_.empty() && plain_.empty(); }
    //! The list that scrolls now: the critical ones while there are any.
    const std::vector<StripEntry>& Shown() const { return red_.empty() ? plain_ : red_; }
    bool ShowsCritical() const { return !red_.empty(); }

private:
    std::vector<StripEntry> red_, plain_;
};

class TMessageStrip : public QWidget {
    Q_OBJECT
public:
    explicit TMessageStrip(QWidget* parent = nullptr);
    StripLists& Lists() { return lists_; }
    //! One step: one pixel to the left, the next message when one has left.
    void Step();
    //! The text now scrolling, empty when none.
    QString ShownText() const;

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    //! The message of the index, measured once when it becomes the shown one.
    void Measure();

    StripLists lists_;
    int offset_ = 0;
    bool started_ = false;
    int index_ = 0;
    uint32_t measuredId_ = 0;
    int textWidth_ = 0;
};
