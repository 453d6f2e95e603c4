/*
 * Runs the form for scheduled commands: builds the object tree and the action list, keeps what the
 * user chooses, checks it and sends a create or change request. ShowModal fills the controls
 * through the prototype in scratch_, then repeats Apply and Exec until RunChecks finds no failure.
 * While Exec runs, the Choose methods and Clicked update kind_, node_, action_, auction_ and
 * state_. The visibility kept in state_ is more than looks: RunChecks and Duplicate use it to
 * decide which fields count. Before sending, both send methods ask the user if Duplicate finds an
 * equal command.
 */
#include "admin/model/CmdDlgModel.h"

#include <cstdlib>

#include "admin/model/AdminEdits.h"
#include "core/Common.h"
#include "core/EditNumber.h"
#include "core/Exceptions.h"
#include "core/ItemGroup.h"
#include "core/ItemReg.h"
#include "core/Mask.h"
#include "core/OptionText.h"
#include "core/ProgramParts.h"
#include "core/ProtocolServices.h"
#include "core/SessionContext.h"
#include "core/Str.h"
#include "core/UserKind.h"
#include "market/Commands.h"
#include "market/InstrOwner.h"
#include "platform/Clock.h"

namespace {

constexpr std::uint32_t kMarketsGid = 2;
constexpr std::uint32_t kCommandsGid = 7;

struct TActionDef {
    int str;
    // The code is what the command stores, while action_ holds the row's index. In the trading
    // list index 1 means code 27, so reordering rows changes only what the form shows, as long as
    // no index is kept across lists.
    int code;
};

// The actions each kind offers, in the order of the form's list.
const std::vector<TActionDef> kTradingActions = {{638, 3},  {639, 27}, {637, 18}, {640, 13}, {642, 5},
                                                 {641, 21}, {636, 1},  {647, 7},  {643, 6},  {645, 24},
                                                 {646, 32}, {679, 43}, {683, 48}, {684, 49}};
const std::vector<TActionDef> kGeneralActions = {{664, 15}, {665, 16}, {666, 17}, {667, 30}, {668, 31}, {669, 33},
                                                 {672, 35}, {674, 38}, {673, 39}, {675, 36}, {670, 37}, {676, 40},
                                                 {677, 41}, {678, 42}, {680, 45}, {681, 46}, {682, 47}, {685, 50}};
const std::vector<TActionDef> kMarketActions = {{644, 29}};

// Sectors and instruments share the trading list, which is also the fallback.
const std::vector<TActionDef>& ActionsOf(int kind) {
    if (kind == ckGeneral) return kGeneralActions;
    if (kind == ckMarket) return kMarketActions;
    return kTradingActions;
}

// A general command has no type of its own: it is an instrument command whose TargetId is 0, and
// KindOf tells the two apart by that.
std::uint16_t TypeOf(int kind) {
    if (kind == ckSector) return TSectorCmd::Type;
    if (kind == ckMarket) return TMarketCmd::Type;
    return TInstrCmd::Type;
}

// The controls shown with an auction.
const char* const kExtras[] = {"Type",   "CupTrade", "DayP", "MonthP", "YearP",     "Percent",  "L_PayDate",
                               "L_Percent", "OrdCnf", "MinsCnf", "L_MinsCnf", "CD", "PropSat"};

// An item that owns no group gives null, at which AddNodes stops descending.
TItemGroup* ChildGroupOf(const TItem* item) {
    const auto* owner = dynamic_cast<const TInstrOwner*>(item);
    return owner ? owner->ChildGroup : nullptr;
}

}  // namespace

TCmdDlgModel::TCmdDlgModel(TSessionContext& context, ICmdDlgView& view) : context_(context), view_(view) {
    // The binding points into this very object, so a member-wise copy would go on using the first
    // model's controls.
    binding_.TargetId = &targetId_;
    binding_.ActionCode = &actionCode_;
    binding_.AuctionType = &auctionType_;
    binding_.Hours = &hours_;
    binding_.Minutes = &minutes_;
    binding_.vis = &vis_;
    binding_.Disabled = &disabled_;
    binding_.CupTrade = &cupTrade_;
    binding_.DayP = &dayP_;
    binding_.MonthP = &monthP_;
    binding_.YearP = &yearP_;
    binding_.Percent = &percent_;
    binding_.OrdCnf = &ordCnf_;
    binding_.MinsCnf = &minsCnf_;
    binding_.CD = &cd_;
    binding_.TradeOrders = &tradeOrders_;
    binding_.Negative = &negative_;
    binding_.frMin_Edit = &frMin_;
    binding_.PropSat = &propSat_;
    binding_.CheckOrd = &checkOrd_;
}

TCmdDlgModel::TCmdDlgModel(TSessionContext& context, ICmdDlgView& view, const TCmdDlgBinding& binding)
    : context_(context), view_(view), binding_(binding) {
    const TCmdDlgBinding& b = binding_;
    // Tested once here; Text, Check, Radio and the send methods dereference the pointers without a
    // check.
    if (!b.TargetId || !b.ActionCode || !b.AuctionType || !b.Hours || !b.Minutes || !b.vis || !b.Disabled ||
        !b.CupTrade || !b.DayP || !b.MonthP || !b.YearP || !b.Percent || !b.OrdCnf || !b.MinsCnf || !b.CD ||
        !b.TradeOrders || !b.Negative || !b.frMin_Edit || !b.PropSat || !b.CheckOrd)
        throw Exception("TCmdDlgModel: the binding lacks a control");
}

ITextCtl& TCmdDlgModel::Text(const std::string& name) const {
    const TCmdDlgBinding& b = binding_;
    // Only the first entry spells out std::pair; it fixes the element type to which the braced
    // entries after it convert.
    for (auto [n, c] : {std::pair{"Hours", b.Hours}, {"Minutes", b.Minutes}, {"DayP", b.DayP}, {"MonthP", b.MonthP},
                        {"YearP", b.YearP}, {"Percent", b.Percent}, {"MinsCnf", b.MinsCnf},
                        {"frMin_Edit", b.frMin_Edit}})
        if (name == n) return *c;
    // A reference has no empty value, so an unknown name throws.
    throw Exception("No edit " + name + " in TCmdDlg");
}

ICheckCtl& TCmdDlgModel::Check(const std::string& name) const {
    const TCmdDlgBinding& b = binding_;
    for (auto [n, c] : {std::pair{"vis", b.vis}, {"Disabled", b.Disabled}, {"CupTrade", b.CupTrade},
                        {"OrdCnf", b.OrdCnf}, {"Negative", b.Negative}, {"PropSat", b.PropSat},
                        {"CheckOrd", b.CheckOrd}})
        if (name == n) return *c;
    throw Exception("No check box " + name + " in TCmdDlg");
}

IRadioCtl& TCmdDlgModel::Radio(const std::string& name) const {
    if (name == "CD") return *binding_.CD;
    if (name == "TradeOrders") return *binding_.TradeOrders;
    throw Exception("No radio group " + name + " in TCmdDlg");
}

std::vector<std::string> TCmdDlgModel::Actions() const {
    std::vector<std::string> texts;
    for (const TActionDef& a : ActionsOf(kind_)) texts.push_back(Str(a.str));
    return texts;
}

int TCmdDlgModel::ActionCode() const {
    const std::vector<TActionDef>& actions = ActionsOf(kind_);
    // An index of -1 or one past the list gives 0. For a market, index 0 gives 29 and nothing else
    // is on offer.
    return action_ >= 0 && action_ < static_cast<int>(actions.size()) ? actions[action_].code : 0;
}

std::uint32_t TCmdDlgModel::TargetId() const {
    // 0 stands for three cases: a general command, no node chosen, and a node that only holds
    // others. RunChecks refuses 0 for every kind but the general one.
    if (kind_ == ckGeneral || node_ < 0 || node_ >= static_cast<int>(tree_.size())) return 0;
    return tree_[node_].id;
}

namespace {

// All three types are required up front, because ChooseKind can switch to any of them later and
// Prepare uses the prototype without a null test.
void RequirePrototypes() {
    const std::pair<std::uint16_t, const char*> kinds[] = {{TInstrCmd::Type, "NULL InstrCmd in TCmdDlg constructor"},
                                                           {TSectorCmd::Type, "NULL SectorCmd in TCmdDlg constructor"},
                                                           {TMarketCmd::Type, "NULL MarketCmd in TCmdDlg constructor"}};
    for (const auto& [type, text] : kinds)
        if (!TItemReg::Prototype(type)) throw Exception(text);
}

}  // namespace

TCmdKind TCmdDlgModel::KindOf(const TCommand& command) {
    if (command.ObjType() == TInstrCmd::Type) return command.TargetId ? ckInstrument : ckGeneral;
    if (command.ObjType() == TMarketCmd::Type) return ckMarket;
    return ckSector;
}

int TCmdDlgModel::ShowModal(TItem* command) {
    // scratch_ and the choices serve one run at a time, so a nested call ends at once with the
    // result of a cancel.
    if (running_) return 2;
    auto* edited = dynamic_cast<TCommand*>(command);
    if (command && !edited) throw Exception("Wrong object in TCmdDlg::ShowModal()");
    RequirePrototypes();
    running_ = true;
    // Resets the model on every way out, including an exception from a conversion or a send;
    // otherwise running_ would stay set and later calls would return 2.
    struct Done {
        TCmdDlgModel& m;
        ~Done() {
            m.scratch_ = nullptr;
            m.running_ = false;
        }
    } done{*this};

    // The command is kept by number: letters read while the form is up may
    // change it or take it away.
    const std::uint32_t id = edited ? edited->ObjID : 0;
    editing_ = edited != nullptr;
    kind_ = edited ? KindOf(*edited) : ckSector;
    // scratch_ borrows the registry's own prototype and is never deleted here. The controls are
    // filled from it before ShowEdited and ShowNew run, since those two pad or replace the texts.
    scratch_ = static_cast<TCommand*>(TItemReg::Prototype(TypeOf(kind_)));
    scratch_->CopyFrom(edited);
    scratch_->ItemToControls();
    // Starts from a fresh state, so that visibility left by an earlier run cannot decide which
    // fields are checked.
    state_ = TFormState();
    Prepare(editing_, edited ? edited->TargetId : 0);
    if (edited) ShowEdited(*edited);
    else ShowNew();
    state_.Enable("ObjType", !editing_);
    state_.Enable("TreeView1", !editing_);
    // The action is chosen once an object is: a click on the tree or on the
    // kind enables it, so an edited command's action stays as it is.
    state_.Enable("Action", false);
    // Only root and the operator change the schedule.
    state_.Enable("Panel1", IsRootOrOper());

    // The tree is built on the first pass only. After a refused OK the form comes up again with
    // the tree it had.
    for (bool treeChanged = true;; treeChanged = false) {
        view_.Apply(treeChanged);
        const int result = view_.Exec();
        if (result != 1) return result;
        // A kind with objects and no node chosen at all sends nothing.
        if (kind_ != ckGeneral && node_ < 0) return result;
        const std::optional<TCheckFailure> failure = RunChecks();
        if (!failure) break;
        MsgBox(failure->text, "");
        view_.Focus(failure->focus, failure->select);
    }
    // The time is read as integers: a text that is none ends the dialog with
    // the conversion error. Minutes past 59 and hours past 23 wrap round as
    // the time option stores them.
    StrToInt(Text("Hours").Text());
    StrToInt(Text("Minutes").Text());
    *binding_.AuctionType = static_cast<char>(auction_ >= 0 ? 18 + auction_ : 255);
    return editing_ ? SendCommandChange(id) : SendNewCommand();
}

void TCmdDlgModel::ShowEdited(const TCommand& edited) {
    state_.Show("MinsCnf", edited.OrdCnf != 0);
    state_.Show("L_MinsCnf", edited.OrdCnf != 0);
    const int auction = edited.AuctionType;
    // ShowExtras(false) clears auction_, so the choice is set after this call.
    ShowExtras(auction >= 18 && auction <= 20);
    // The stored types 18 to 20 become choices 0 to 2, so 19 is choice 1. ShowModal adds the 18
    // back at OK and stores 255 when there is no choice.
    auction_ = auction >= 18 && auction <= 20 ? auction - 18 : -1;
    action_ = -1;
    const std::vector<TActionDef>& actions = ActionsOf(kind_);
    // A code that the kind's list lacks leaves action_ at -1, which RunChecks refuses.
    for (std::size_t i = 0; i < actions.size(); ++i)
        if (actions[i].code == edited.ActionCode) action_ = static_cast<int>(i);
    for (const char* name : {"Hours", "Minutes"})
        if (Text(name).Text().size() == 1) Text(name).SetText("0" + Text(name).Text());
    const bool random = edited.ActionCode == 32;
    state_.Show("frMin_Edit", random);
    state_.Show("L_frMin", random);
}

void TCmdDlgModel::ShowNew() {
    // The controls still hold what the prototype brought. A blank time makes RunChecks insist on
    // one, while the date starts as today.
    Text("Hours").SetText("");
    Text("Minutes").SetText("");
    const LocalTime today = Clock().Now();
    Text("DayP").SetText(std::to_string(today.day));
    Text("MonthP").SetText(std::to_string(today.month));
    Text("YearP").SetText(std::to_string(today.year));
    ShowExtras(false);
    state_.Show("frMin_Edit", false);
    state_.Show("L_frMin", false);
    action_ = -1;
}

// The target and the action live in node_ and action_, not in a control of the form, so they must
// go into the binding before ControlsToItem reads it.
int TCmdDlgModel::SendNewCommand() {
    *binding_.TargetId = static_cast<std::int32_t>(TargetId());
    *binding_.ActionCode = static_cast<char>(ActionCode());
    TCommand* proto = static_cast<TCommand*>(TItemReg::Prototype(TypeOf(kind_)));
    proto->ControlsToItem();
    // No to the question sends nothing; the dialog still ended with OK.
    if (Duplicate(*proto, 0) &&
        MsgBox(Str(784), "Внимание", MB_YESNO | MB_ICONWARNING) != IDYES)
        return 1;
    return SendCreate(TypeOf(kind_), FindGroup(kCommandsGid));
}

int TCmdDlgModel::SendCommandChange(std::uint32_t id) {
    // The command may have gone while the form was up; the result is then 2, as after a cancel.
    TItem* found = FindAgain(wtCommands, id);
    if (!found) return 2;
    TMask mask;
    found->ChangedMask(mask);
    mask.SetPos(0);
    // Nothing differs from the stored command, so OK ends here without a request and without the
    // duplicate question.
    if (mask.IsEmpty()) return 1;
    // The question is asked only when another command than this one would
    // then be equal to it.
    scratch_->CopyFrom(found);
    // The controls go on top of the copy, so the comparison sees the stored command with the edits
    // applied, while the one in the list is not written to here.
    scratch_->ControlsToItem();
    // Passing id leaves the stored command itself out; it would otherwise match whenever the edit
    // touches only fields that are not compared, such as the time.
    if (Duplicate(*scratch_, id) && MsgBox(Str(784), "Внимание", MB_YESNO | MB_ICONWARNING) != IDYES) return 1;
    SendChange(*found);
    return 1;
}

void TCmdDlgModel::Prepare(bool editing, std::uint32_t target) {
    // The scratch of the kind takes what the earlier one held.
    auto* proto = static_cast<TCommand*>(TItemReg::Prototype(TypeOf(kind_)));
    // The general and the instrument kind share a prototype, so a switch between them copies
    // nothing.
    if (proto != scratch_) {
        proto->CopyFrom(scratch_);
        scratch_ = proto;
    }
    tree_.clear();
    node_ = -1;
    // A general command has no object: the tree stays empty and node_ stays -1.
    if (kind_ == ckGeneral) return;
    // Markets, then (by kind) their sectors, groups and instruments; only the
    // nodes of the kind's objects carry their item.
    const TTreeWalk walk{kind_ == ckMarket ? 0 : kind_ == ckSector ? 1 : 3, editing, target};
    // Markets are depth 0, sectors 1, groups 2 and instruments 3. A sector command thus stops at
    // depth 1, and its market nodes get id 0.
    AddNodes(walk, FindGroup(kMarketsGid), 0);
    // For a new command the first node is preselected. It is a market, so it counts as an object
    // only for the market kind; for the others RunChecks refuses it until a real object is chosen.
    if (!editing && !tree_.empty()) node_ = 0;
}

// Adds each item before its children, which gives the order that TCmdNode describes. A null group
// simply adds nothing.
void TCmdDlgModel::AddNodes(const TTreeWalk& walk, TItemGroup* group, int depth) {
    if (!group) return;
    const bool carries = depth == walk.carrying;
    for (TItem* item : group->Items()) {
        // An edited command shows only its own object.
        if (!item || (carries && walk.editing && item->ObjID != walk.target)) continue;
        tree_.push_back({item->Name(), depth, carries ? item->ObjID : 0});
        // The node just added is the edited command's object, so its index becomes the choice.
        if (carries && walk.editing) node_ = static_cast<int>(tree_.size()) - 1;
        if (depth < walk.carrying) AddNodes(walk, ChildGroupOf(item), depth + 1);
    }
}

void TCmdDlgModel::ShowExtras(bool shown) {
    // The list includes MinsCnf and its label, so the narrowing by OrdCnf further down has to come
    // after this loop.
    for (const char* name : kExtras) state_.Show(name, shown);
    // A hidden auction type must not linger: with -1 the command goes out with 255 instead of an
    // earlier choice.
    if (!shown) auction_ = -1;
    state_.Show("MinsCnf", shown && Check("OrdCnf").Checked());
    state_.Show("L_MinsCnf", shown && Check("OrdCnf").Checked());
}

void TCmdDlgModel::ChooseKind(int kind) {
    // The range test relies on the order of TCmdKind, from ckSector to ckMarket. An edited command
    // keeps its kind.
    if (kind < ckSector || kind > ckMarket || editing_) return;
    kind_ = kind;
    ShowExtras(false);
    // The index belongs to the old kind's list: 3 means code 13 for trading but 30 for a general
    // command.
    action_ = -1;
    Prepare(false, 0);
    // A general command needs no object and a market is preselected, so both may go straight to
    // the action. The other kinds wait for ChooseNode.
    state_.Enable("Action", kind_ == ckGeneral || kind_ == ckMarket);
    view_.Apply(true);
}

void TCmdDlgModel::ChooseNode(int node) {
    if (node < -1 || node >= static_cast<int>(tree_.size())) return;
    node_ = node;
    // With an empty tree, as for a general command, the action keeps the state that ChooseKind
    // gave it.
    if (!tree_.empty()) state_.Enable("Action", node >= 0 && tree_[node].id != 0);
}

void TCmdDlgModel::ChooseAction(int action) {
    if (action < -1 || action >= static_cast<int>(ActionsOf(kind_).size())) return;
    action_ = action;
    const int code = ActionCode();
    // The auction controls follow the code, not the index: in the trading list index 2 is code 18
    // and shows them, index 0 is code 3 and hides them.
    ShowExtras(code == 13 || code == 18 || code == 25 || code == 26);
    const bool random = code == 32;
    state_.Show("frMin_Edit", random);
    state_.Show("L_frMin", random);
    // Set after ShowExtras, which has just cleared it. The type's control is hidden for this
    // action, so the user is not asked, and choice 0 goes out as 18.
    if (random) auction_ = 0;
}

void TCmdDlgModel::ChooseAuction(int choice) {
    if (choice >= -1 && choice <= 2) auction_ = choice;
}

void TCmdDlgModel::Clicked(const std::string& name) {
    if (name == "CupTrade") {
        const bool coupon = Check("CupTrade").Checked();
        // Coupon trading fixes the type to choice 1 and locks it. Clearing the box unlocks the
        // type but leaves the choice at 1.
        if (coupon) auction_ = 1;
        state_.Enable("Type", !coupon);
    } else if (name == "OrdCnf" || name == "PropSat" || name == "CheckOrd") {
        // Whichever of the three boxes was clicked, only OrdCnf decides whether the minutes are
        // shown.
        const bool shown = Check("OrdCnf").Checked();
        state_.Show("MinsCnf", shown);
        state_.Show("L_MinsCnf", shown);
    }
}

std::optional<TCheckFailure> TCmdDlgModel::RunChecks() {
    // A node that only holds others is no object.
    if (kind_ != ckGeneral && TargetId() == 0) return TCheckFailure{Str(744), "TreeView1", false};
    if (action_ < 0) return TCheckFailure{Str(778), "Action", false};
    // An auction type is demanded only while its control is shown.
    if (state_.Visible("Type") && auction_ < 0) return TCheckFailure{Str(779), "Type", false};
    const std::string hours = Text("Hours").Text(), minutes = Text("Minutes").Text();
    if (hours.empty()) return TCheckFailure{Str(780), "Hours", false};
    // A time below zero has no place in the packed time: it would go out as
    // another number altogether, so it is refused like one past the day.
    const std::int32_t hour = StrToInt(hours);
    if (hour > 23 || hour < 0) return TCheckFailure{Str(781), "Hours", true};
    if (minutes.empty()) return TCheckFailure{Str(782), "Minutes", false};
    // There is no upper bound here: 75 passes and wraps as ShowModal describes.
    if (StrToInt(minutes) < 0) return TCheckFailure{Str(783), "Minutes", true};
    // An impossible settlement date would go out as another day, and a
    // number with letters as its leading digits: both are refused.
    if (state_.Visible("DayP")) {
        // Three empty fields pass together as no date; once one of them is filled, all three must
        // form a good date.
        const std::string y = Text("YearP").Text(), m = Text("MonthP").Text(), d = Text("DayP").Text();
        if (!(y.empty() && m.empty() && d.empty()) && !GoodDateText(y, m, d)) return TCheckFailure{Str(766), "DayP", true};
    }
    for (const char* name : {"Percent", "MinsCnf", "frMin_Edit"}) {
        // A text left in a hidden field cannot block OK, and it is not rewritten either.
        if (!state_.Visible(name)) continue;
        // Each field is written back as soon as it passes, so an earlier one may already be
        // rewritten when a later one is refused. A value of 7 goes back as "7", however many zeros
        // were typed.
        const std::optional<double> value = ParseEditNumber(Text(name).Text(), false, true);
        if (!value) return TCheckFailure{WrongNumberText(), name, true};
        // Written back plain: the number sent is the number shown.
        Text(name).SetText(std::to_string(static_cast<long long>(*value)));
    }
    return std::nullopt;
}

bool TCmdDlgModel::Duplicate(const TCommand& c, std::uint32_t except) const {
    const TCommandList* list = context_.CommandList();
    // Without a list there is nothing to compare with, so no question is asked.
    if (!list) return false;
    // The object, the action and the two switches always count; every other
    // field only when its control is shown. The time never does.
    const auto differs = [&](const char* control, bool different) { return state_.Visible(control) && different; };
    for (const TCommand* other : list->Items()) {
        // The numbers passed are the edited command's own or 0 for a new one, which excludes no
        // command that has a number.
        if (!other || other->ObjID == except) continue;
        if (other->TargetId != c.TargetId || other->ActionCode != c.ActionCode || other->Disabled != c.Disabled ||
            other->Negative != c.Negative)
            continue;
        // The payment date is judged by the visibility of DayP, as its three edits are shown and
        // hidden together. With Percent hidden, commands holding 5 and 7 there still count as
        // equal.
        if (differs("Type", other->AuctionType != c.AuctionType) || differs("Percent", other->Percent != c.Percent) ||
            differs("OrdCnf", other->OrdCnf != c.OrdCnf) || differs("CD", other->CD != c.CD) ||
            differs("TradeOrders", other->TradeOrders != c.TradeOrders) ||
            differs("MinsCnf", other->MinsCnf != c.MinsCnf) || differs("DayP", other->PayDate != c.PayDate) ||
            differs("CupTrade", other->CupTrade != c.CupTrade))
            continue;
        return true;
    }
    return false;
}
