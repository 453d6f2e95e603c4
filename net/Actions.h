#pragma once
// Pending requests: requests that change something on the server (create,
// change, delete an object, shut the server down) are numbered actions. The
// letter starts with the action header; the action then waits in TActList
// until the server answers with its number and an error code (0 = done).
// Answers complete actions strictly in number order: the completion shows the
// server's error, tells the object its request failed, reports the outcome
// to the trade library for requests that came from it and refreshes the
// screen. While a waiting action is pending, the modal waiting form keeps the
// user from sending more.
//
// Numbers are 16-bit and never 0 (65535 is followed by 1; a word 0 ends the
// server's answer list); they are compared in serial arithmetic relative to
// the oldest pending one, so the wrap changes nothing.
//
// Ownership: TActList owns its actions. An action being completed belongs to
// its completion, which finishes even when a Clear (a relogin inside its
// error box) empties the list; it still hears of items and groups that go.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Common.h"
#include "core/Item.h"
#include "core/ProtocolServices.h"
#include "net/ProtocolUi.h"
#include "net/Transport.h"

class IWaitingForm;
class TItem;
class TItemGroup;
class TPacket;
class TActList;

//! What completions need around them.
struct TActionContext {
    TActList& list;
    ITransport& transport;
    IProtocolUi& ui;
    ITradeLibraryStatus& tradeLibrary;
    //! The logged-in user is a trade-library user (IsDllUser).
    bool dllUser = false;
};

class TAction1 {
public:
    //! The unanswered sentinel of the error code.
    static constexpr uint16_t Unanswered = 0xFFFF;

    //! A plain action (oper 17) numbered after the list's last.
    TAction1(TActList& list, uint8_t oper);
    //! Destroying an action does nothing else: the list closes the waiting form.
    virtual ~TAction1();
    TAction1(const TAction1&) = delete;
    TAction1& operator=(const TAction1&) = delete;

    //! Header fields 1-4: oper, session id, the list's first index, the number.
    virtual void WriteHeader(TPacket& packet) const;
    //! The server refused the request: create actions tell their item.
    virtual void OnError() {}
    //! A refusal is also written to the protocol log.
    virtual bool LogsError() const { return false; }
    //! The request is an outside program's, made through the trade library:
    //! dropped unanswered, it is answered in the library's queue.
    virtual bool Outside() const { return false; }
    //! Tells the outside program that its request's fate is not known
    //! (dropped unanswered at a relogin), in the queue it asked in.
    virtual void AnswerUnknown(ITradeLibraryStatus&) const {}
    //! Completion (the answer is in and the action is the first).
    virtual void Answer(TActionContext& context);
    void SetError(uint16_t code) { error_ = code; }
    //! The request is dropped unanswered (a relogin).
    virtual void Dropped() {}
    //! An item or group is being freed: forget it when it is ours.
    virtual void ItemDeleted(TItem&) {}
    virtual void GroupDeleted(TItemGroup&) {}

    uint16_t Number() const { return number_; }
    uint8_t Oper() const { return oper_; }
    uint16_t Error() const { return error_; }
    bool Answered() const { return error_ != Unanswered; }
    int32_t SessionId = 0;
    //! Show the waiting form while pending.
    bool Waiting = true;

    //! The title of a failed request by its oper code (6, 10, 11, 17, 18);
    //! another raises Exception "Wrong OperCode in TAction1::ErrMsg()".
    static std::string ErrMsg(int oper);

protected:
    TActList& list_;

private:
    uint16_t number_;
    uint8_t oper_;
    uint16_t error_ = Unanswered;
};

//! An action on an item: keeps the item, its group and its window type, and
//! forgets them when they go. Its completion refreshes the screen.
class TCMDAction : public TAction1 {
public:
    TCMDAction(TActList& list, uint8_t oper, TItem* item, TItemGroup* group);
    //! Header fields 1-4, then the group number.
    void WriteHeader(TPacket& packet) const override;
    //! Deals, orders and repo obligations.
    bool LogsError() const override;
    //! Completes, then tells the sender the outcome.
    void Answer(TActionContext& context) override;
    void Dropped() override { Tell(std::nullopt); }
    //! Who hears how the request ended (once: answered or dropped).
    void SetOutcome(TRequestOutcome outcome) { outcome_ = std::move(outcome); }
    void ItemDeleted(TItem& item) override;
    void GroupDeleted(TItemGroup& group) override;

    TItem* Item() const { return item_; }
    TItemGroup* Group() const { return group_; }
    int WndType() const { return wndType_; }

protected:
    TItem* item_;
    TItemGroup* group_;
    uint32_t gid_;
    int wndType_;

private:
    void Tell(std::optional<uint16_t> code);
    TRequestOutcome outcome_;
};

class TCrtAction : public TCMDAction {
public:
    TCrtAction(TActList& list, TItem& item);
    //! Frees the item it keeps (after the list has let it go).
    ~TCrtAction() override;
    void OnError() override;
    //! Keeps the item sent until the action is done with it.
    void Adopt(TItemPtr item);
    //! The group of the kept item is going: the item is let go with it, so
    //! that no refusal reaches an item without its group.
    void GroupDeleted(TItemGroup& group) override;
    //! The outside program's request key (0 the terminal's own request).
    virtual int32_t Key() const { return 0; }
    void AnswerUnknown(ITradeLibraryStatus& library) const override;
    bool Outside() const override { return Key() != 0; }

private:
    TItemPtr owned_;
};

//! The create action of an order; with a key it answers the trade library.
class TOrdCrtAction : public TCrtAction {
public:
    TOrdCrtAction(TActList& list, TItem& item, int32_t key) : TCrtAction(list, item), key_(key) {}
    void Answer(TActionContext& context) override;
    int32_t Key() const override { return key_; }

private:
    int32_t key_;
};

//! The create action of the answer to a direct order that an outside
//! program asked for: the server's answer goes to the acceptance queue.
class TSatCrtAction : public TCrtAction {
public:
    TSatCrtAction(TActList& list, TItem& item, int32_t key) : TCrtAction(list, item), key_(key) {}
    void Answer(TActionContext& context) override;
    int32_t Key() const override { return key_; }
    void AnswerUnknown(ITradeLibraryStatus& library) const override;

private:
    int32_t key_;
};

class TRepoOrdCrtAction : public TCrtAction {
public:
    TRepoOrdCrtAction(TActList& list, TItem& item, int32_t key) : TCrtAction(list, item), key_(key) {}
    void Answer(TActionContext& context) override;
    int32_t Key() const override { return key_; }

private:
    int32_t key_;
};

class TTransitCrtAction : public TCrtAction {
public:
    TTransitCrtAction(TActList& list, TItem& item, int32_t key) : TCrtAction(list, item), key_(key) {}
    void Answer(TActionContext& context) override;
    bool Outside() const override { return key_ != 0; }
    void AnswerUnknown(ITradeLibraryStatus& library) const override;

private:
    int32_t key_;
};

class TChgAction : public TCMDAction {
public:
    TChgAction(TActList& list, TItem& item);
    uint32_t ObjId() const { return objId_; }

private:
    uint32_t objId_;
};

//! A change an outside program asked for: the answer goes to the trade
//! library under the request's key, through the library's status call for
//! the queue the request came from.
class TKeyedChgAction : public TChgAction {
public:
    using StatusCall = void (ITradeLibraryStatus::*)(int32_t, uint16_t);
    TKeyedChgAction(TActList& list, TItem& item, int32_t key, StatusCall answer)
        : TChgAction(list, item), key_(key), answer_(answer) {}
    void Answer(TActionContext& context) override;
    bool Outside() const override { return true; }
    void AnswerUnknown(ITradeLibraryStatus& library) const override;

private:
    int32_t key_;
    StatusCall answer_;
};

//! A withdrawal (or other change) of an order: the withdrawal queue.
class TOrdChgAction : public TKeyedChgAction {
public:
    TOrdChgAction(TActList& list, TItem& item, int32_t key)
        : TKeyedChgAction(list, item, key, &ITradeLibraryStatus::putDelOrderStatus) {}
};

class TRepoInfoChgAction : public TKeyedChgAction {
public:
    TRepoInfoChgAction(TActList& list, TItem& item, int32_t key)
        : TKeyedChgAction(list, item, key, &ITradeLibraryStatus::putRepoConfirmStatus) {}
};

//! The change of a deal: the deal's trade-library key is taken when the
//! action is made, so the answer reaches the library even when the deal
//! item has gone meanwhile.
class TDealChgAction : public TKeyedChgAction {
public:
    TDealChgAction(TActList& list, TItem& item, int32_t dealKey)
        : TKeyedChgAction(list, item, dealKey, &ITradeLibraryStatus::putDealConfirmStatus) {}
};

//! A password change; whoever asked is told the server's answer.
class TSetPwdAction : public TChgAction {
public:
    TSetPwdAction(TActList& list, TItem& item, std::function<void(bool)> answered)
        : TChgAction(list, item), answered_(std::move(answered)) {}
    void Answer(TActionContext& context) override;

private:
    std::function<void(bool)> answered_;
};

class TDelAction : public TCMDAction {
public:
    TDelAction(TActList& list, TItem& item);
};

class TActList {
public:
    TActList(ITransport& transport, IProtocolUi& ui, IWaitingForm& waiting, ITradeLibraryStatus& tradeLibrary);
    ~TActList();
    TActList(const TActList&) = delete;
    TActList& operator=(const TActList&) = delete;

    //! The number the next action gets: the last one's plus 1, never 0.
    uint16_t NextNumber() const;
    //! Number of the oldest unanswered action; 1 after a reset.
    uint16_t FirstIndex() const { return firstIndex_; }
    //! Number of the last action added; 0 after a reset.
    uint16_t LastIndex() const { return lastIndex_; }

    //! Logs "Action N sent", appends the action (sent already) and, for a
    //! waiting action other than a shut-down, shows the waiting form (modal:
    //! its answer may be handled before Add returns).
    void Add(std::unique_ptr<TAction1> action);
    //! The i-th pending action; another raises Exception "Wrong Index in
    //! TActList::Action() i,count".
    TAction1& Action(int i) const;
    int Count() const { return static_cast<int>(list_.size()); }
    bool Empty() const { return list_.empty(); }
    //! Records the server's answer for a number.
    void Answer(uint16_t number, uint16_t code);
    //! Completes the oldest action when its answer is in; never nests.
    void CompleteFirst();
    //! Drops every pending action unanswered (each logged), closes the
    //! waiting form, restarts the numbers (first 1, last 0). The requests
    //! among them are reported: an outside program's request is answered
    //! with the status of a request whose fate is unknown, and the count of
    //! the terminal's own orders goes to the protocol's UI, which tells the user.
    void Clear();
    //! The trade-library test the completions use (IsDllUser).
    void SetDllUserTest(bool (*test)()) { dllUser_ = test; }

    void ItemDeleted(TItem& item);
    void GroupDeleted(TItemGroup& group);

    //! The first index moves on once the first action completes.
    void Advance();
    //! Serial order: a comes before b within half the number space.
    static bool Before(uint16_t a, uint16_t b);

private:
    //! Shows the waiting form for this action (not for a shut-down).
    static bool ShowsForm(const TAction1& action);
    //! Keeps the waiting form up while a waiting action is pending.
    void RunWaitingForm();
    //! Closes the waiting form when it is up and no waiting action is pending.
    void CloseWaitingIfIdle();
    //! Takes an action out of the list; null when it is not there.
    std::unique_ptr<TAction1> Take(TAction1* action);

    ITransport& transport_;
    IProtocolUi& ui_;
    IWaitingForm& waiting_;
    ITradeLibraryStatus& tradeLibrary_;
    std::vector<std::unique_ptr<TAction1>> list_;
    uint16_t firstIndex_ = 1;
    uint16_t lastIndex_ = 0;
    //! Pending actions that keep the waiting form up.
    int waitingCount_ = 0;
    bool completing_ = false;          // the re-entry guard of CompleteFirst
    TAction1* completion_ = nullptr;   // the action whose completion runs
    //! The completion's action after a Clear took it out of the list.
    std::unique_ptr<TAction1> detached_;
    bool formUp_ = false;      // our ShowText runs
    bool closeAsked_ = false;  // we asked the form to close
    bool (*dllUser_)() = nullptr;
};

//! The server's error in a box and the system log: the request's title
//! (TAction1::ErrMsg of the oper), the text of the code (with the developers'
//! note for codes of 8000 and above), and with logIt a protocol-log record.
void ShowServerError(IProtocolUi& ui, int oper, uint16_t code, bool logIt);
