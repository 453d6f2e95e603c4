#pragma once
// The scheduled command editor without its widgets: the kind of object a
// command is for (a sector, an instrument, the whole system, a market), the
// object chosen in the market tree, the action the kind offers, the time of
// day and, for auctions, their parameters. A new command equal to one in
// the schedule is sent only when the user says so; an OK that changes
// nothing sends nothing.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "admin/model/ValueControls.h"
#include "core/FormState.h"
#include "market/AccountDialogs.h"

class TItem;
class TCommand;
class TItemGroup;
class TSessionContext;

//! The kinds of object, by their place in the form's choice.
enum TCmdKind { ckSector, ckInstrument, ckGeneral, ckMarket };

//! A node of the object tree, in the order the tree shows them (a node's
//! children follow it, one level deeper).
struct TCmdNode {
    std::string text;
    int depth = 0;
    //! The item the node carries; 0: it carries none (it only holds others).
    std::uint32_t id = 0;
};

//! The form of the scheduled command editor.
class ICmdDlgView {
public:
    virtual ~ICmdDlgView() = default;
    //! The model's state onto the form; the tree is built again when
    //! `treeChanged`.
    virtual void Apply(bool treeChanged) = 0;
    //! Shows the form modally: 1 OK, 2 Cancel. While it is up the form writes
    //! what the user does into the model's controls and tells the model.
    virtual int Exec() = 0;
    //! Focuses a control by name, its text selected when asked.
    virtual void Focus(const std::string& name, bool select) = 0;
};

class TCmdDlgModel {
public:
    //! The commands of a session's market.
    TCmdDlgModel(TSessionContext& context, ICmdDlgView& view);
    //! The same over the controls of a binding made elsewhere (every
    //! pointer set); they must outlive the model.
    TCmdDlgModel(TSessionContext& context, ICmdDlgView& view, const TCmdDlgBinding& binding);
    TCmdDlgModel(const TCmdDlgModel&) = delete;
    TCmdDlgModel& operator=(const TCmdDlgModel&) = delete;

    //! What the command fields bind.
    const TCmdDlgBinding& Binding() const { return binding_; }

    //! Runs the dialog for a command, or (none) for a new one: 1 after OK (a
    //! request sent when there was something to send and the user did not
    //! decline it as a duplicate), 2 cancelled or the command gone meanwhile.
    int ShowModal(TItem* command);

    // What the form shows.
    int Kind() const { return kind_; }
    const std::vector<TCmdNode>& Tree() const { return tree_; }
    //! The node chosen; -1 none.
    int Node() const { return node_; }
    //! The actions the kind offers, and the one chosen (-1 none).
    std::vector<std::string> Actions() const;
    int Action() const { return action_; }
    //! The auction type chosen: 0 Frankfurt, 1 cut-off price, 2 declared
    //! price; -1 none.
    int AuctionChoice() const { return auction_; }
    const TFormState& State() const { return state_; }
    ITextCtl& Text(const std::string& name) const;
    ICheckCtl& Check(const std::string& name) const;
    IRadioCtl& Radio(const std::string& name) const;

    // What the user does.
    void ChooseKind(int kind);
    void ChooseNode(int node);
    void ChooseAction(int action);
    void ChooseAuction(int choice);
    //! A box was clicked (the coupon trading, the confirmations).
    void Clicked(const std::string& name);

private:
    //! The action list, the scratch command and the tree of a kind.
    void Prepare(bool editing, std::uint32_t target);
    //! How the tree of objects is walked: the depth whose nodes carry their
    //! item, and the one object an edited command shows.
    struct TTreeWalk {
        int carrying;
        bool editing;
        std::uint32_t target;
    };
    void AddNodes(const TTreeWalk& walk, TItemGroup* group, int depth);
    //! The kind of a command the form edits.
    static TCmdKind KindOf(const TCommand& command);
    //! The looks and texts of a command edited, and of a new one.
    void ShowEdited(const TCommand& edited);
    void ShowNew();
    //! Sends what OK took: a new command, or the change of command `id`.
    int SendNewCommand();
    int SendCommandChange(std::uint32_t id);
    void ShowExtras(bool shown);
    //! The action code of the choice; 0 none.
    int ActionCode() const;
    std::uint32_t TargetId() const;
    //! The checks at OK; numbers that pass are written back plain.
    std::optional<TCheckFailure> RunChecks();
    //! A command in the schedule other than `except` that equals the one
    //! the controls describe.
    bool Duplicate(const TCommand& described, std::uint32_t except) const;

    TSessionContext& context_;
    ICmdDlgView& view_;
    TTextValue hours_, minutes_, dayP_, monthP_, yearP_, percent_, minsCnf_, frMin_;
    TCheckValue vis_, disabled_, cupTrade_, ordCnf_, negative_, propSat_, checkOrd_;
    TRadioValue cd_{3}, tradeOrders_{2};
    std::int32_t targetId_ = 0;
    char actionCode_ = 0, auctionType_ = 0;
    TCmdDlgBinding binding_;

    int kind_ = ckSector;
    bool editing_ = false;
    TCommand* scratch_ = nullptr;
    std::vector<TCmdNode> tree_;
    int node_ = -1;
    int action_ = -1;
    int auction_ = -1;
    bool running_ = false;
    TFormState state_;
};
