#pragma once
// The message dialog without its widgets: it shows a received message
// (read-only, with a reply), composes a message to a user, a firm or all
// users, and keeps the messages that wait while it is busy as a queue of
// numbers, each looked up again when its turn comes. A message is never
// opened inside the handling of the letter that brought it: the host posts
// the opening to the event loop.
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "admin/model/MessageControls.h"

class TRcvdMsg;
class TSessionContext;

//! How the form looks for one use of the dialog.
struct TMsgDlgLook {
    //! A received message is shown; otherwise one is composed.
    bool showing = false;
    //! The sender (showing) or the addressee (composing).
    std::string nick;
    //! The nick cannot be typed: a shown message, or a preset addressee.
    bool nickReadOnly = false;
    //! 0 to a user, 1 to a firm, 2 to all.
    int kind = 0;
    //! "To All" is offered (showing, or exchange staff composing).
    bool allOffered = false;
    std::string text;
    //! The text in red: a critical message shown.
    bool red = false;
    //! The shown message's time, "hh:mm:ss".
    std::string time;
    bool replyVisible = false;
    //! Urgent and Critical can be set (exchange staff composing).
    bool staffMarks = false;
};

//! The form of the message dialog.
class IMsgDlgView {
public:
    virtual ~IMsgDlgView() = default;
    //! Sets every control up as the look says (the marks unticked).
    virtual void Setup(const TMsgDlgLook& look) = 0;
    //! Shows the form modally: 1 OK, 2 Cancel.
    virtual int Exec() = 0;
    virtual std::string Nick() const = 0;
    virtual int Kind() const = 0;
    virtual bool Urgent() const = 0;
    virtual bool Critical() const = 0;
    virtual bool Certain() const = 0;
    //! The text with its line breaks as "\r\n".
    virtual std::string Text() const = 0;
    virtual void SetText(const std::string& text) = 0;
    //! Focuses a control by its name ("NickName", "Text").
    virtual void Focus(const std::string& name) = 0;
};

//! What the dialog needs of the program around it.
class IMsgDlgHost {
public:
    virtual ~IMsgDlgHost() = default;
    //! Runs the work from the event loop, once what runs now is done.
    virtual void Post(std::function<void()> work) = 0;
    //! The option that new messages are told of (their sound).
    virtual bool ShowMsgs() const = 0;
    //! The option that depository notices are shown.
    virtual bool Depozit() const = 0;
    //! The telephone numbers of the trading department for the first
    //! template notice; empty when none are set.
    virtual std::string TradingPhones() const = 0;
    //! Writes a system-message record of the system log.
    virtual void SystemRecord(const std::string& text) = 0;
    //! Ends the program at once with code 0.
    virtual void EndProgram() = 0;
};

class TMsgDlgModel {
public:
    static constexpr int MaxChars = 1600;
    //! The result of a shown server notice that asks the program to end.
    static constexpr int Restart = 777;

    //! The messages of a session.
    TMsgDlgModel(TSessionContext& context, IMsgDlgView& view, IMsgDlgHost& host);

    //! What the message descriptors bind.
    const TMsgDlgBinding& Binding() const { return controls_.Binding(); }

    //! Composes a message to a nick (empty: the user types it) of a kind:
    //! 1 when it was sent, 2 cancelled. The messages opened meanwhile are
    //! shown afterwards.
    int Compose(const std::string& nick, int kind);
    //! Shows a received message by number once the work that runs now is
    //! done, behind the ones waiting; a number waiting already is not
    //! queued twice.
    void Open(std::uint32_t id);
    //! A received message joined its group: a server notice's record in
    //! the system log, and the sound of a new message.
    void Arrived(std::uint32_t id);

    //! The shown message becomes a reply to its sender (the reply button).
    void Reply();
    //! Template notice n (1 to 5) into the text: for exchange staff while
    //! composing, otherwise nothing.
    void Template(int n);

    //! Showing or composing.
    bool Busy() const { return busy_; }
    //! The numbers waiting to be shown, in order.
    const std::deque<std::uint32_t>& Queue() const { return queue_; }

private:
    //! Shows the waiting messages one after another.
    void Drain();
    //! Shows one received message; its number was taken off the queue.
    void Show(std::uint32_t id);
    //! The form's loop: answers 1 once a composed message was sent (or a
    //! shown one was closed with OK), 2 when cancelled.
    int Run();
    //! The composed message's first fault, shown; false when there is none.
    bool Refused();
    bool Send();

    TSessionContext& context_;
    IMsgDlgView& view_;
    IMsgDlgHost& host_;
    TMessageControls controls_;
    std::deque<std::uint32_t> queue_;
    bool busy_ = false;
    bool posted_ = false;
    bool composing_ = false;
    bool nickReadOnly_ = false;
};

//! The number of characters of a text (a line break "\r\n" is two).
std::size_t MessageChars(const std::string& text);
