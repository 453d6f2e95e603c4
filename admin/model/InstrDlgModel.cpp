/*
 * Runs the dialog that edits or creates one item of the market tree. ShowModal copies the item
 * into a scratch prototype, moves its fields into the controls and lets RunForm show the form
 * again until RunChecks finds nothing wrong; the result then goes out through SendEdited or
 * SendCreate. Controls are reached by name through maps, whether they came with the binding or
 * were made here. Arrange decides from the level, the owners and the current boxes what shows and
 * takes input, and the checks skip much of what it hides, so Edited has to follow a change.
 * ReadCouponSchedule splits a small text file whose fields LoadSchedule puts into the edits.
 */
#include "admin/model/InstrDlgModel.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "admin/model/AdminEdits.h"
#include "core/Common.h"
#include "core/DateTime.h"
#include "core/EditNumber.h"
#include "core/Exceptions.h"
#include "core/ItemGroup.h"
#include "core/ItemReg.h"
#include "core/MainServices.h"
#include "core/Numbers.h"
#include "core/OptionText.h"
#include "core/ProtocolServices.h"
#include "core/SessionContext.h"
#include "core/Str.h"
#include "core/UserKind.h"
#include "core/WndInfo.h"
#include "market/InstrMath.h"
#include "market/InstrOwner.h"
#include "market/Instrument.h"
#include "platform/CodePage.h"
#include "platform/Paths.h"

namespace {

using K = TInstrCtlKind;

// The group a new market is placed in. ShowModal also starts ownerGid with it, and PlaceNew
// replaces that for the lower levels.
constexpr std::uint32_t kMarketsGid = 2;
// The group whose items FillCurrencies offers as contract and cross currencies.
constexpr std::uint32_t kCurrenciesGid = 8;
//! The longest coupon schedule file read.
constexpr std::uintmax_t kScheduleLimit = 1 << 20;

const char* const kFileError = "File Error";
const char* const kFileOpsFailed = "Can't perform one of the following file operations: Open, Seek, Read, Close.";

// Digits and Shown count as text too: they are read and written through an ITextCtl like the typed
// kinds.
bool IsTextKind(K kind) { return kind != K::Check && kind != K::Radio && kind != K::Combo && kind != K::Button; }

// One more than the number of separators, so "A|B|C" gives 3. A definition without items gives 0.
int RadioCount(const TInstrCtlDef& def) {
    if (!def.items) return 0;
    int n = 1;
    for (const char* c = def.items; *c; ++c) n += *c == '|';
    return n;
}

// Number 0 means the level has no owner. An item of another class also gives null, so callers have
// to test the result.
TInstrOwner* Owner(int wndType, std::uint32_t id) {
    return id ? dynamic_cast<TInstrOwner*>(FindItem(wndType, id)) : nullptr;
}

std::string ShortNameOf(const TInstrOwner* owner) { return owner ? owner->ShortName : std::string(); }

}  // namespace

// ---- The coupon schedule file ----

namespace {

// Expects the instrument's name on the first line, the packed payment dates on the next line that
// is not blank, and "rate;count" on the one after. A last line of "7.5;4" gives rate "7.5" and
// count "4". The fields are handed on as text; nothing here checks that they are numbers or dates.
TCouponSchedule ReadScheduleText(const std::string& path, const std::string& name) {
    TCouponSchedule result;
    // A file that cannot be opened or read reads as empty: the name it
    // lacks tells the user it was not the instrument's.
    std::string bytes;
    // The error_code overloads report through this variable instead of throwing. On an error
    // file_size returns the largest value of its type, so each test of the size below has to look
    // at `failed` first.
    std::error_code failed;
    const std::uintmax_t size =
        std::filesystem::is_regular_file(path, failed) ? std::filesystem::file_size(path, failed) : 0;
    // The size is tested before anything is loaded. A file of exactly 1048576 bytes is still read;
    // one byte more is refused.
    if (!failed && size > kScheduleLimit) {
        result.error = kFileOpsFailed;
        return result;
    }
    if (!failed && size > 0 && !ReadWholeFile(path, bytes)) bytes.clear();
    // Files made by Windows tools come in Windows-1251: a name in Cyrillic
    // letters must still match.
    const std::string text = IsValidUtf8(bytes) ? bytes : ToUtf8(CodePage::Win1251, bytes);
    // CR and LF each end a line, so files with either kind of break split alike. Without a further
    // break the line runs to the end of the text.
    auto lineEnd = [&](std::size_t from) {
        const std::size_t end = text.find_first_of("\r\n", from);
        return end == std::string::npos ? text.size() : end;
    };
    // Swallows a whole run of breaks, which covers both CR LF and blank lines. An empty dates line
    // therefore cannot be expressed: the rate line would be taken for the dates.
    auto skipBreaks = [&](std::size_t from) {
        const std::size_t next = text.find_first_not_of("\r\n", from);
        return next == std::string::npos ? text.size() : next;
    };
    std::size_t end = lineEnd(0);
    // The name must match byte for byte: no blanks are trimmed and case counts. Blank lines are
    // not skipped before it, so a file that begins with a line break has an empty name.
    if (text.substr(0, end) != name) {
        result.error = "Wrong instrument";
        return result;
    }
    std::size_t pos = skipBreaks(end);
    end = lineEnd(pos);
    result.dates = text.substr(pos, end - pos);
    // The rate runs to ";" or the line's end; the count starts one character
    // after whichever ended the rate, so a line without ";" ending in a lone
    // LF gives the count from the next line, and one ending in CR LF none.
    pos = skipBreaks(end);
    auto fieldEnd = [&](std::size_t from) {
        const std::size_t stop = text.find_first_of(";\r\n", from);
        return stop == std::string::npos ? text.size() : stop;
    };
    end = fieldEnd(pos);
    result.rate = text.substr(pos, end - pos);
    // When the text ends with the rate there is no count, and result.count stays empty.
    if (end < text.size()) {
        pos = end + 1;
        result.count = text.substr(pos, fieldEnd(pos) - pos);
    }
    return result;
}

}  // namespace

TCouponSchedule ReadCouponSchedule(const std::string& path, const std::string& name) {
    // Reading and splitting run under one guard: whatever they raise (memory
    // exhausted, say) is told as a failed file operation.
    try {
        return ReadScheduleText(path, name);
    } catch (const std::exception&) {
        // A fresh result, so that no half-read dates or rate go along with the error.
        TCouponSchedule failed;
        failed.error = kFileOpsFailed;
        return failed;
    }
}

// ---- The model ----

TInstrDlgModel::TInstrDlgModel(TSessionContext& context, IInstrDlgView& view) : context_(context), view_(view) {
    // The ids live in the model itself here, so later code can dereference both pointers without a
    // test, just as with a binding from outside.
    binding_.ContrCurrId = &contrCurrId_;
    binding_.CrossCurrId = &crossCurrId_;
    MakeControls();
}

TInstrDlgModel::TInstrDlgModel(TSessionContext& context, IInstrDlgView& view, const TInstrDlgBinding& binding)
    : context_(context), view_(view), binding_(binding) {
    // FillCurrencies, ChooseCurrency and RunChecks dereference both ids without testing them, so a
    // binding that lacks one is refused at once.
    if (!binding_.ContrCurrId || !binding_.CrossCurrId)
        throw Exception("TInstrDlgModel: the binding lacks the currency ids");
    MakeControls();
}

TInstrDlgModel::~TInstrDlgModel() = default;

// Gives the controls of the table an object to hold their value: the one from the binding where
// there is one, otherwise an own value that is also written into the binding. After that the item
// and the model work on the same objects. Combos and buttons get none; the currency combos are
// kept as indexes instead.
void TInstrDlgModel::MakeControls() {
    // A filled Name marks a binding that came with controls. This is read before the loop because
    // the loop itself writes own values into binding_.
    const bool given = binding_.Name != nullptr;
    for (const TInstrCtlDef& def : InstrControls()) {
        const std::string name = def.name;
        if (IsTextKind(def.kind)) {
            // Null for a text control that has no field in the binding. Such a control still gets
            // an own value, reachable through Text() alone.
            ITextCtl* TInstrDlgBinding::*member = InstrTextMember(name);
            if (given && member && binding_.*member) {
                texts_[name] = binding_.*member;
                continue;
            }
            // The own map keeps ownership, while texts_ holds a plain pointer. The value sits on
            // the heap, so that pointer stays good as the maps grow.
            auto& own = ownTexts_[name] = std::make_unique<TTextValue>();
            texts_[name] = own.get();
            if (member) binding_.*member = own.get();
        } else if (def.kind == K::Check) {
            // Unlike for texts, the member is used without a null test, so a check box added to
            // the table needs its member in the binding as well. The same holds for radio groups.
            ICheckCtl* TInstrDlgBinding::*member = InstrCheckMember(name);
            if (given && binding_.*member) {
                checks_[name] = binding_.*member;
                continue;
            }
            auto& own = ownChecks_[name] = std::make_unique<TCheckValue>();
            checks_[name] = own.get();
            binding_.*member = own.get();
        } else if (def.kind == K::Radio) {
            IRadioCtl* TInstrDlgBinding::*member = InstrRadioMember(name);
            if (given && binding_.*member) {
                radios_[name] = binding_.*member;
                continue;
            }
            auto& own = ownRadios_[name] = std::make_unique<TRadioValue>(RadioCount(def));
            radios_[name] = own.get();
            binding_.*member = own.get();
        }
    }
}

// An unknown name raises instead of giving null, so a misspelt name shows at its first use. The
// method is const but hands out a control that can be written to.
ITextCtl& TInstrDlgModel::Text(const std::string& name) const {
    auto it = texts_.find(name);
    if (it == texts_.end()) throw Exception("No edit " + name + " in TInstrDlg");
    return *it->second;
}

ICheckCtl& TInstrDlgModel::Check(const std::string& name) const {
    auto it = checks_.find(name);
    if (it == checks_.end()) throw Exception("No check box " + name + " in TInstrDlg");
    return *it->second;
}

IRadioCtl& TInstrDlgModel::Radio(const std::string& name) const {
    auto it = radios_.find(name);
    if (it == radios_.end()) throw Exception("No radio group " + name + " in TInstrDlg");
    return *it->second;
}

// The futures page bears the margin caption when Setup has set one; otherwise the table's caption
// stands.
std::string TInstrDlgModel::PageCaption(int page) const {
    if (page == pgFutures && !futuresCaption_.empty()) return futuresCaption_;
    return InstrPageCaption(page);
}

// Indexed by level: 1 (market) gives 1040 and 4 (instrument) gives 1010. A level outside 1 to 4
// gives 0.
int TInstrDlgModel::HelpContextOf(int level) {
    static const int contexts[] = {0, 1040, 1030, 1020, 1010};
    return level >= 1 && level <= 4 ? contexts[level] : 0;
}

// With an item the dialog edits it and newObjType is ignored; without one it creates an item of
// that type. Returns 2 if the dialog is already open, 3 if a new item has no place to go, and the
// form's own result if that is not 1. Otherwise the result is that of the sending method.
int TInstrDlgModel::ShowModal(TItem* item, std::uint16_t newObjType) {
    // The model has one scratch item and one set of controls, so a second opening from within the
    // first would overwrite what the user is editing.
    if (running_) return 2;
    const std::uint16_t type = item ? item->ObjType() : newObjType;
    if (type != TSector::Type && type != TMarket::Type && type != TGroup::Type && type != TCurInstr::Type)
        throw Exception("Wrong ObjType in TInstrDlg::ShowModal()");
    auto* proto = dynamic_cast<TInstrOwner*>(TItemReg::Prototype(type));
    if (!proto) throw Exception("NULL Object in TInstrDlg::ShowModal()");
    running_ = true;
    scratch_ = proto;
    // The scratch copy leaves the dialog holding no item or group of the
    // session: they may go while it waits for the next opening.
    struct Done {
        TInstrDlgModel& m;
        // Runs on each way out once the dialog has started, including the conversion errors that
        // CheckTimes lets through. Without it running_ would stay set and each later opening would
        // return 2.
        ~Done() {
            if (m.scratch_) {
                m.scratch_->CopyFrom(nullptr);
                m.scratch_->SetGroup(nullptr);
                m.scratch_->ObjID = 0;
            }
            m.scratch_ = nullptr;
            m.running_ = false;
        }
    } done{*this};

    // Items are kept by number: letters read while the form is up may
    // change them or take them away.
    const std::uint32_t id = item ? item->ObjID : 0;
    const int wndType = proto->WndType();
    proto->CopyFrom(item);
    // The window type doubles as the level, 1 for a market to 4 for an instrument. It indexes the
    // chain and the captions and picks the bit in TInstrCtlDef::levels.
    level_ = wndType;
    std::uint32_t ownerGid = kMarketsGid;
    if (!item && !PlaceNew(*proto, ownerGid)) return 3;
    ShowChain(*proto, item == nullptr);

    // Name is off while an existing item is edited, so the focus goes to FullNameRus then. If
    // Setup kept a page other than the basic one, no control is focused.
    const int result = RunForm(page_ == pgBasic ? (item ? "FullNameRus" : "Name") : "");
    if (result != 1) return result;

    // The number is passed, not the item pointer, and the owner group is looked up afresh, since
    // either may have gone while the form was up.
    return id ? SendEdited(wndType, id) : SendCreate(type, FindGroup(ownerGid));
}

// Puts a new item under the group of the active child window and reports that group in ownerGid. A
// market goes under the fixed markets group instead, but an active window is still required. False
// makes ShowModal return 3 before the form is shown.
bool TInstrDlgModel::PlaceNew(TInstrOwner& proto, std::uint32_t& ownerGid) {
    proto.ObjID = 0;
    std::uint32_t gid = 0;
    if (!context_.MainServices().ActiveChild(gid)) return false;
    if (level_ == wtMarkets) {
        proto.SetGroupId(kMarketsGid);
        return true;
    }
    TItemGroup* group = FindGroup(gid);
    if (!group) return false;
    ownerGid = gid;
    proto.SetGroup(group);
    return true;
}

void TInstrDlgModel::ShowChain(TInstrOwner& proto, bool isNew) {
    // The chain above the item, by number.
    const TInstrOwner* chain[5] = {};
    // For a group, level 3, chain[3] is the scratch item, chain[2] its sector, chain[1] its
    // market, and chain[4] stays null.
    chain[level_] = &proto;
    // Walks upwards, so a missing parent leaves all the levels above it null too.
    for (int l = level_ - 1; l >= 1; --l) chain[l] = chain[l + 1] ? chain[l + 1]->Parent() : nullptr;
    // Numbers are kept for levels above the item alone. For a sector sectorId_ is 0, since the
    // sector itself is the scratch copy and must not be looked up in the session.
    marketId_ = level_ > 1 && chain[1] ? chain[1]->ObjID : 0;
    sectorId_ = level_ > 2 && chain[2] ? chain[2]->ObjID : 0;
    groupId_ = level_ > 3 && chain[3] ? chain[3]->ObjID : 0;
    if (isNew && level_ == wtInstruments) {
        // A new instrument starts from its sector's trading parameters.
        const auto* sector = dynamic_cast<const TSector*>(chain[2]);
        // Has to come before ItemToControls, or the inherited parameters would not reach the
        // controls.
        if (sector) static_cast<TInstrument&>(proto).Params = sector->Params;
    }
    // The controls are filled before Setup, because Setup reads them: the times it pads, the
    // currency ids it looks for and the boxes Arrange goes by.
    proto.ItemToControls();
    Setup(!isNew);
    // The item's own level shows its own short name here, and the levels below it stay blank.
    Text("Market").SetText(ShortNameOf(chain[1]));
    Text("Sector").SetText(ShortNameOf(chain[2]));
    Text("Group").SetText(ShortNameOf(chain[3]));
}

// Result 1 of the form means accepted; anything else ends the loop unchecked. After a failed check
// the form comes up again with the user's input kept, on the page and control the check named.
int TInstrDlgModel::RunForm(std::string focus) {
    bool select = false;
    for (;;) {
        view_.Apply();
        if (!focus.empty()) view_.Focus(focus, select);
        const int result = view_.Exec();
        if (result != 1) return result;
        int page = -1;
        const std::optional<TCheckFailure> failure = RunChecks(page);
        if (!failure) return 1;
        // An empty text means the check has already shown its own message.
        if (!failure->text.empty()) MsgBox(failure->text, "");
        // A page of -1 leaves the user on the current page.
        if (page >= 0) page_ = page;
        focus = failure->focus;
        select = failure->select;
    }
}

// Brings the model into the state for the item just loaded: rights, caption, start page, currency
// lists, computed values. Arrange comes last because it depends on futures_, futuresCaption_ and
// level_.
void TInstrDlgModel::Setup(bool editing) {
    editing_ = editing;
    staff_ = IsRootOrOper();
    root_ = IsRootUser();
    // A time of one digit is shown with its leading nought. An empty time
    // stays empty: it is no time at all, and noughts would send midnight.
    for (const char* name : {"Hours", "Minutes"}) {
        ITextCtl& edit = Text(name);
        if (edit.Text().size() == 1) edit.SetText("0" + edit.Text());
    }
    static const char* const texts[] = {"", "Параметры рынка", "Параметры сектора рынка", "Параметры группы инструментов",
                                        "Параметры инструмента"};
    if (level_ < 1 || level_ > 4) throw Exception("Wrong Item type in TInstrDlg::Setup()");
    caption_ = texts[level_];
    if (editing) caption_ += ": " + ShortNameOf(scratch_);

    futures_ = false;
    futuresCaption_.clear();
    if (level_ == wtInstruments) {
        const TTradeParams& p = static_cast<const TInstrument*>(scratch_)->Params;
        const auto* market = dynamic_cast<const TMarket*>(Owner(wtMarkets, marketId_));
        // Margin trading counts when it is enabled without repo netting. Besides opening the
        // futures page it sets futuresCaption_, and Arrange takes a caption that is not empty as
        // the mark of it.
        const bool margin = p.MarzhEnbd && !p.RepoNetting;
        futures_ = (market && market->FuturesChk) || margin;
        if (margin) futuresCaption_ = "Параметры маржирования";
    }
    // The last page is kept just when an existing item of the same level follows. Editing two
    // instruments in a row stays on the limits page, for example, while a new item or another
    // level starts on the basic page.
    if (!editing || level_ != lastLevel_ || page_ == pgBasic) {
        page_ = pgBasic;
        lastLevel_ = level_;
    }
    FillCurrencies();
    ShowComputed();
    Arrange();
}

// Lists the currencies and finds the places of the two stored ids. An index of -1 means the id is
// not in the list; for the contract currency CheckSettings refuses that on the currencies page.
void TInstrDlgModel::FillCurrencies() {
    currencies_.clear();
    contrIndex_ = crossIndex_ = -1;
    if (level_ != wtSectors && level_ != wtInstruments) return;
    TItemGroup* group = FindGroup(kCurrenciesGid);
    if (!group) throw Exception("NULL CurrGrp in TInstrDlg::FillContrCurrList()");
    for (int i = 0; i < group->GetCount(); ++i) {
        TItem* currency = group->Item(i);
        if (!currency) throw Exception("NULL pCurCurr in TInstrDlg::FillContrCurrList()");
        if (currency->ObjID == static_cast<std::uint32_t>(*binding_.ContrCurrId))
            contrIndex_ = static_cast<int>(currencies_.size());
        if (currency->ObjID == static_cast<std::uint32_t>(*binding_.CrossCurrId))
            crossIndex_ = static_cast<int>(currencies_.size());
        // Added after the comparisons above, which take the size before the addition as the index
        // this entry is about to get.
        currencies_.push_back({currency->ObjID, currency->Name()});
    }
}

// Fills the edits whose values are derived. They are cleared first, so the other levels do not
// show what an earlier instrument left. The figures come from the scratch item, not from what is
// typed in the edits.
void TInstrDlgModel::ShowComputed() {
    for (const char* name : {"Dates", "IndNom", "cFirstMargin", "cLimUp", "cLimDown"}) Text(name).SetText("");
    if (level_ != wtInstruments) return;
    const auto& instrument = *static_cast<const TInstrument*>(scratch_);
    Text("Dates").SetText(instrmath::UnpackDates(Text("Dates1").Text()));
    // Guards the division. With Kurs 30, koeff0 20 and Nominal 1000 the factor is 1.5 and the edit
    // shows 1500. With Kurs 16 the factor is 0.8, which a group with IndexLess1 raises to 1,
    // giving 1000.
    if (instrument.koeff0 > 0) {
        double factor = instrument.Kurs / instrument.koeff0;
        const auto* group = dynamic_cast<const TGroup*>(Owner(wtGroups, groupId_));
        if (factor < 1 && group && group->IndexLess1) factor = 1;
        Text("IndNom").SetText(FloatToSpacedText(factor * instrument.Nominal, 2));
    }
    const int decimals = instrument.Params.VisualPrecision;
    const double settle = instrument.SettlePrice;
    // FirstMargin and the limits are percentages of the settlement price. At a price of 200, a
    // margin of 10 with Atom 5 gives 100, and limits of 10 give 220 above and 180 below.
    Text("cFirstMargin").SetText(
        FloatToSpacedText(settle * instrument.FirstMargin * instrument.Params.Atom / 100, decimals));
    Text("cLimUp").SetText(FloatToSpacedText(settle + settle * instrument.LimUp / 100, decimals));
    Text("cLimDown").SetText(FloatToSpacedText(settle - settle * instrument.LimDown / 100, decimals));
}

namespace {

// What the looks of the instrument form's controls depend on beyond their
// pages and levels.
struct TArrangeFacts {
    // margin and marginStored differ: the first follows futuresCaption_, so it is false under repo
    // netting, while the second is the item's MarzhEnbd flag alone. Both stay as the item was
    // loaded, whereas the facts read through Checked() follow the boxes.
    bool editing, root, sectorsLevel, clearing, opening, stock, koeff0, margin, marginStored;
    bool marketMaker, specT, dirOrders, maxVolume, datesBase;
};

// A rule of the controls named: what else decides whether they show and take input.
struct TArrangeRule {
    std::initializer_list<const char*> names;
    // Both flags arrive already decided by page, level, marks and staff rights. A rule either
    // narrows them with && or sets them outright.
    void (*apply)(const TArrangeFacts&, bool& visible, bool& enabled);
};

// Rules that assign `enabled` without reading it, as for Name and LastDealPrice, replace the staff
// decision instead of narrowing it.
const TArrangeRule kArrangeRules[] = {
    {{"Name"}, [](const TArrangeFacts& f, bool&, bool& enabled) { enabled = !f.editing; }},
    {{"Blocked"}, [](const TArrangeFacts& f, bool& visible, bool&) { visible = visible && (f.sectorsLevel || f.editing); }},
    {{"MinMM"}, [](const TArrangeFacts& f, bool& visible, bool&) { visible = visible && f.marketMaker; }},
    {{"Day", "Month", "Year", "PrDay", "PrMonth", "PrYear"},
     [](const TArrangeFacts& f, bool& visible, bool&) { visible = visible && f.clearing; }},
    {{"Day1", "Month1", "Year1"}, [](const TArrangeFacts& f, bool& visible, bool&) { visible = visible && f.opening; }},
    {{"ClearingWay", "SecurityChar"}, [](const TArrangeFacts& f, bool& visible, bool&) { visible = visible && f.stock; }},
    {{"specType"}, [](const TArrangeFacts& f, bool& visible, bool&) { visible = visible && f.specT; }},
    {{"IndNom"}, [](const TArrangeFacts& f, bool& visible, bool&) { visible = visible && f.koeff0; }},
    {{"DirOrderConfirm"}, [](const TArrangeFacts& f, bool&, bool& enabled) { enabled = enabled && f.dirOrders; }},
    {{"MaxOrderVolume"}, [](const TArrangeFacts& f, bool&, bool& enabled) { enabled = enabled && f.maxVolume; }},
    {{"PayCnt", "CuponTax"}, [](const TArrangeFacts& f, bool&, bool& enabled) { enabled = enabled && !f.datesBase; }},
    {{"LastDealPrice"}, [](const TArrangeFacts& f, bool&, bool& enabled) { enabled = f.root; }},
    {{"FirstMargin", "LimUp", "LimDown"},
     [](const TArrangeFacts& f, bool&, bool& enabled) { enabled = enabled && f.marginStored; }},
    {{"Spred1", "Spread1Instr"},
     [](const TArrangeFacts& f, bool& visible, bool& enabled) {
         visible = visible && !f.margin;
         enabled = false;
     }},
    {{"FutAge"}, [](const TArrangeFacts& f, bool& visible, bool&) { visible = visible && !f.margin; }},
};

// The first rule that names the control is the one used, so a name must not stand in two rules:
// the second would have no effect. Null means page, level and marks decide alone.
const TArrangeRule* ArrangeRuleOf(const std::string& name) {
    for (const TArrangeRule& rule : kArrangeRules)
        for (const char* named : rule.names)
            if (name == named) return &rule;
    return nullptr;
}

}  // namespace

// Decides which pages this level has. A page that is off also hides its controls in Arrange, and
// CheckNumbers then passes over them.
void TInstrDlgModel::ArrangePages() {
    const bool sectorOrInstrument = level_ == wtSectors || level_ == wtInstruments;
    for (int page = 0; page < kInstrPages; ++page) pages_[page] = sectorOrInstrument;
    pages_[pgBasic] = true;
    pages_[pgAdditional] = level_ != wtMarkets;
    // Off at each level, so the controls on this page are neither shown nor checked as numbers.
    pages_[pgComission] = false;
    pages_[pgCurrencies] = pages_[pgSwift] = level_ == wtInstruments;
    pages_[pgFutures] = level_ == wtInstruments && futures_;
}

// Works out the state of the whole table afresh, without regard to the previous state, so it can
// be called after any change. An owner that can no longer be found counts as having its flags off.
void TInstrDlgModel::Arrange() {
    ArrangePages();
    const auto* sector = dynamic_cast<const TSector*>(Owner(wtSectors, sectorId_));
    const auto* market = dynamic_cast<const TMarket*>(Owner(wtMarkets, marketId_));
    const bool instrument = level_ == wtInstruments;
    const TArrangeFacts facts{
        .editing = editing_,
        .root = root_,
        .sectorsLevel = level_ == wtSectors,
        .clearing = sector && sector->Clearing,
        .opening = sector && sector->Opening,
        .stock = market && market->Stock,
        .koeff0 = instrument && static_cast<const TInstrument*>(scratch_)->koeff0 > 0,
        .margin = instrument && !futuresCaption_.empty(),
        .marginStored = instrument && static_cast<const TInstrument*>(scratch_)->Params.MarzhEnbd,
        .marketMaker = Checked("MarketMaker"),
        .specT = Checked("SpecTChk"),
        .dirOrders = Checked("DirOrderEnabled"),
        .maxVolume = Checked("MaxOrderVolumeEnabled"),
        .datesBase = Checked("DatesBase"),
    };
    const bool coupons = Checked("CuponBox");
    for (const TInstrCtlDef& def : InstrControls()) {
        const std::string name = def.name;
        // The test for a negative page has to come first, as pgNone is -1 and would index before
        // the array. For an instrument the bit is 1 << 4, which is instrlevel::Instrument.
        bool visible = def.page >= 0 && pages_[def.page] && (def.levels & (1u << level_));
        bool enabled = staff_;
        if (def.marks & instrctl::StaffOnly) visible = visible && staff_;
        if (def.marks & instrctl::Coupon) visible = visible && coupons;
        if (def.marks & instrctl::PayDate) enabled = enabled && !facts.datesBase;
        if (def.kind == K::Shown) enabled = false;
        // Applied last, so a rule that sets a flag outright has the final say over the marks and
        // the kind.
        if (const TArrangeRule* rule = ArrangeRuleOf(name)) rule->apply(facts, visible, enabled);
        TCtlState& s = state_[name];
        s.visible = visible;
        s.enabled = enabled;
    }
}

bool TInstrDlgModel::Shown(const std::string& name) const { return state_.Visible(name); }
bool TInstrDlgModel::Enabled(const std::string& name) const { return state_.Enabled(name); }

// Leaving when nothing changes ends the mutual calls between this and Edited: the netting boxes
// set one another, and each chain stops at the first box that already has its value.
void TInstrDlgModel::SetCheck(const std::string& name, bool checked) {
    ICheckCtl& box = Check(name);
    if (box.Checked() == checked) return;
    box.SetChecked(checked);
    Edited(name);
}

// Carries a change over to the controls that depend on it, then arranges anew. The control must
// already hold its new value, since it is read back from there.
void TInstrDlgModel::Edited(const std::string& name) {
    if (name == "Dates") {
        // Dates is the readable form of the packed text in Dates1, which ShowComputed unpacks.
        // Without this step an edit of the dates would not reach Dates1.
        if (level_ == wtInstruments) Text("Dates1").SetText(instrmath::PackDates(Text("Dates").Text()));
    } else if (name == "Nmax") {
        // A waiting number and a time of day exclude each other: a positive value in one resets
        // the other. A zero resets nothing, so the two cannot chase each other.
        if (TextToInt(Text("Nmax").Text()) > 0) {
            Text("Hours").SetText("00");
            Text("Minutes").SetText("00");
        }
    } else if (name == "Hours" || name == "Minutes") {
        if (TextToInt(Text(name).Text()) > 0) Text("Nmax").SetText("0");
    } else if (name == "MarzhEnbd") {
        if (!Checked("MarzhEnbd")) {
            futures_ = false;
        } else {
            // Margin trading needs netting, so the box is ticked along with it.
            SetCheck("Netting", true);
            futures_ = !Checked("RepoNetting");
        }
    } else if (name == "RepoNetting") {
        if (Checked("RepoNetting")) {
            // With the other boxes clear, ticking RepoNetting ticks MarzhEnbd, whose own Edited
            // ticks Netting and leaves futures_ false because RepoNetting is already set.
            SetCheck("MarzhEnbd", true);
            SetCheck("Netting", true);
        }
    } else if (name == "Netting") {
        if (!Checked("Netting")) {
            // Both other boxes rest on netting and go with it. Clearing MarzhEnbd also drops the
            // futures page through its own Edited.
            SetCheck("RepoNetting", false);
            SetCheck("MarzhEnbd", false);
        }
    }
    Arrange();
}

// An index outside the list, such as the -1 of an empty choice, is ignored and the former currency
// stays.
void TInstrDlgModel::ChooseCurrency(bool contract, int index) {
    if (index < 0 || index >= static_cast<int>(currencies_.size())) return;
    const auto id = static_cast<std::int32_t>(currencies_[static_cast<std::size_t>(index)].id);
    (contract ? contrIndex_ : crossIndex_) = index;
    (contract ? *binding_.ContrCurrId : *binding_.CrossCurrId) = id;
    // Once the contract and cross currencies are the same, the cross group goes back to its first
    // choice.
    if (id == (contract ? *binding_.CrossCurrId : *binding_.ContrCurrId)) Radio("CrossGroup").SetItemIndex(0);
}

void TInstrDlgModel::LoadScheduleFile() {
    const std::string path = view_.ChooseScheduleFile();
    if (!path.empty()) LoadSchedule(path);
}

void TInstrDlgModel::LoadSchedule(const std::string& path) {
    // The file must carry the name now in the Name edit. On an error the three edits below keep
    // their contents.
    const TCouponSchedule schedule = ReadCouponSchedule(path, Text("Name").Text());
    if (!schedule.error.empty()) {
        AppMsgBox(schedule.error, kFileError, MB_OK);
        return;
    }
    Text("Dates").SetText(schedule.dates);
    // Called by hand so that Dates1 takes the packed form of the dates just loaded.
    Edited("Dates");
    Text("CuponTax").SetText(schedule.rate);
    Text("PayCnt").SetText(schedule.count);
}

int TInstrDlgModel::PageOf(const std::string& name) const { return InstrControl(name).page; }

namespace {

// An empty text stands for a message already shown; an empty focus keeps the page and focuses no
// control.
std::optional<TCheckFailure> Fail(std::string text, const char* focus, bool select = false) {
    return TCheckFailure{std::move(text), focus, select};
}

// The dates of the coupon's payments: year, month and day edits.
constexpr const char* kPayDates[3][3] = {{"YearP", "MonthP", "DayP"}, {"YearN", "MonthN", "DayN"}, {"YearX", "MonthX", "DayX"}};

}  // namespace

bool TInstrDlgModel::BadDate(const char* year, const char* month, const char* day) const {
    const std::string y = Text(year).Text(), m = Text(month).Text(), d = Text(day).Text();
    bool externOrder = false;
    // The check shows its own message.
    if (BadDateEdits(y, m, d, context_.TradeDate(), externOrder, false)) return true;
    // A 29 February the trading date allows in a year that has none would
    // be stored as that day, which no calendar holds: every later use of it
    // as a day fails.
    if (TextToInt(m) == 2 && TextToInt(d) == 29 && !std::chrono::year(TextToInt(y)).is_leap()) {
        MsgBox(Str(766), "");
        return true;
    }
    return false;
}

// The checks run in order and the first failure ends them, so the user is told of one thing at a
// time. CheckNumbers comes last because it rewrites the edits it accepts. It also sets the page
// itself, while for the others the page follows from the focused control.
std::optional<TCheckFailure> TInstrDlgModel::RunChecks(int& page) {
    std::optional<TCheckFailure> failure = CheckNames();
    if (!failure) {
        // The currencies chosen go into the item whatever the later checks say.
        if (contrIndex_ >= 0) *binding_.ContrCurrId = static_cast<std::int32_t>(currencies_[contrIndex_].id);
        if (crossIndex_ >= 0) *binding_.CrossCurrId = static_cast<std::int32_t>(currencies_[crossIndex_].id);
        failure = CheckSettings();
    }
    if (!failure) failure = CheckDates();
    if (!failure) failure = CheckTimes();
    if (!failure) failure = CheckGroupTplus();
    if (!failure) return CheckNumbers(page);
    // PageOf raises for a name that is not in the table, so a check has to name a real control or
    // leave the focus empty.
    page = failure->focus.empty() ? -1 : PageOf(failure->focus);
    return failure;
}

std::optional<TCheckFailure> TInstrDlgModel::CheckNames() {
    if (!editing_ && HasCyrillic(Text("ExtCode").Text()))
        return Fail("Русские буквы во `Внешнем коде` недопустимы!", "ExtCode");
    // A payment date whose day is empty is passed over here; CheckDates examines it all the same
    // when the coupon box is ticked.
    if (pages_[pgCurrencies])
        for (const auto& d : kPayDates)
            if (Enabled(d[0]) && Shown(d[0]) && !Text(d[2]).Text().empty() && BadDate(d[0], d[1], d[2]))
                return Fail("", "");
    if (!editing_ && HasCyrillic(Text("Name").Text())) return Fail("Русские буквы в `Наименовании` недопустимы!", "Name");
    return std::nullopt;
}

std::optional<TCheckFailure> TInstrDlgModel::CheckSettings() {
    // Only asked while the edit is shown and enabled: the user could not mend a value in a control
    // out of reach.
    if (Enabled("KorrSwiftCnt") && Shown("KorrSwiftCnt") && TextToFloat(Text("KorrSwiftCnt").Text()) == 0)
        return Fail("Коррекция кол-ва не должна быть равна нулю", "KorrSwiftCnt");
    if (Enabled("KorrSwiftPrc") && Shown("KorrSwiftPrc") && TextToFloat(Text("KorrSwiftPrc").Text()) == 0)
        return Fail("Коррекция цены не должна быть равна нулю", "KorrSwiftPrc");
    // Equal waits pass: with Nmin 5, Nmax 5 is accepted and 4 is refused.
    if (level_ == wtSectors && TextToInt(Text("Nmax").Text()) < TextToInt(Text("Nmin").Text()))
        return Fail("Макс. ожидание не должно быть меньше мин. ожидания", "Nmax");
    if (Enabled("Name") && Text("Name").Text().empty()) return Fail(Str(757), "Name");
    // A negative index means the stored currency was not in the list and none has been chosen
    // since. The cross currency has no such check.
    if (pages_[pgCurrencies] && contrIndex_ < 0) return Fail(Str(755), "ContrCurr");
    return std::nullopt;
}

std::optional<TCheckFailure> TInstrDlgModel::CheckDates() {
    // A wrong date or count is told without bringing its control forward.
    if (Enabled("Year") && Shown("Year") && BadDate("Year", "Month", "Day")) return Fail("", "");
    if (Enabled("Year1") && Shown("Year1") && BadDate("Year1", "Month1", "Day1")) return Fail("", "");
    if (level_ != wtInstruments || !Checked("CuponBox")) return std::nullopt;
    // For a coupon paper all three dates go through the check, even with an empty day or with
    // their edits disabled.
    for (const auto& d : kPayDates)
        if (BadDate(d[0], d[1], d[2])) return Fail("", "");
    // atol gives 0 for an empty text and for one that does not begin with a number, so both are
    // refused along with a plain zero.
    if (std::atol(Text("PayCnt").Text().c_str()) == 0) return Fail("Количество выплат не может быть нулевым", "");
    return std::nullopt;
}

std::optional<TCheckFailure> TInstrDlgModel::CheckGroupTplus() {
    // At group level the group is the scratch copy itself; for an instrument it is looked up by
    // number. Markets and sectors have groupId_ 0, get null and pass.
    const auto* group = dynamic_cast<const TGroup*>(level_ == wtGroups ? scratch_ : Owner(wtGroups, groupId_));
    if (!group) return std::nullopt;
    // Margin trading asks for a T+ of 1 or 2 in the instrument's group, so 0 and 3 are both
    // refused.
    if (level_ == wtInstruments && Checked("MarzhEnbd") && (group->tplus_sec == 0 || group->tplus_sec > 2))
        return Fail("Внимание! В свойствах группы неверное значение Т+ !", "MarzhEnbd");
    if (level_ == wtGroups && group->tplus_sec != 0 && group->HasFlaggedInstrument()) {
        // A T+ that is no integer ends the dialog with the conversion error.
        const std::int32_t tplus = StrToInt(Text("tplus_sec").Text());
        // The new value comes from the edit, while the condition above looks at the T+ the group
        // was loaded with.
        if (tplus < 1 || tplus > 2) return Fail("Внимание! В свойствах группы неверное значение Т+ !", "tplus_sec");
    }
    return std::nullopt;
}

std::optional<TCheckFailure> TInstrDlgModel::CheckTimes() {
    // Both edits empty is no time. Otherwise each is read as an integer: a
    // text that is none (an empty one beside a filled one too) ends the
    // dialog with the conversion error, and nothing is sent.
    const auto empty = [&](const char* hours, const char* minutes) {
        return Text(hours).Text().empty() && Text(minutes).Text().empty();
    };
    // A time below zero has no place in the packed time: it would go out as
    // another number altogether, so it is refused like one out of range.
    const auto outside = [&](const char* name, std::int32_t top) {
        const std::int32_t value = StrToInt(Text(name).Text());
        // With a top of 23, both 0 and 23 pass while 24 and -1 are refused.
        return value > top || value < 0;
    };
    if (!empty("Hours", "Minutes")) {
        if (Shown("Hours") && outside("Hours", 23)) return TCheckFailure{Str(781), "Hours", true};
        if (Shown("Minutes") && outside("Minutes", 59)) return TCheckFailure{Str(783), "Minutes", true};
    }
    // The time from which interest stops accruing is refused out of range
    // rather than wrapped round into another time.
    if (Shown("HoursX") && Enabled("HoursX") && !empty("HoursX", "MinutesX")) {
        if (outside("HoursX", 23)) return TCheckFailure{Str(781), "HoursX", true};
        if (outside("MinutesX", 59)) return TCheckFailure{Str(783), "MinutesX", true};
    }
    return std::nullopt;
}

// Parses the number edits the user can reach and writes the accepted ones back in one uniform
// form. Digits are left out, being checked with their date or time.
std::optional<TCheckFailure> TInstrDlgModel::CheckNumbers(int& page) {
    for (const TInstrCtlDef& def : InstrControls()) {
        if (def.kind != K::Fix && def.kind != K::Whole && def.kind != K::Signed) continue;
        if (!Shown(def.name) || !Enabled(def.name)) continue;
        ITextCtl& edit = Text(def.name);
        const std::optional<double> value = ParseEditNumber(edit.Text(), def.kind == K::Fix, def.kind == K::Signed);
        if (!value) {
            // The failing edit is shown, so its page exists at this level and RunForm can bring it
            // forward.
            page = def.page;
            return TCheckFailure{WrongNumberText(), def.name, true};
        }
        // Edits accepted before a later one fails keep their rewritten text. A whole number read
        // as 7.0 goes back as "7", with no decimal part.
        edit.SetText(def.kind == K::Fix ? FloatToTrimText(*value, true)
                                        : std::to_string(static_cast<long long>(*value)));
    }
    return std::nullopt;
}
