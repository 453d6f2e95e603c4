#pragma once
// The parameter dialog of the market tree without its widgets: markets,
// sectors, groups of instruments and instruments are created and edited in
// it. It fills the controls from a copy of the item, shows the pages and
// controls of the item's level to the staff as editable and to the others
// read-only, keeps related controls consistent while the user works, checks
// the input at OK and sends a create request, or a change of what differs.
// An OK that changes nothing sends nothing.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "admin/model/InstrControls.h"
#include "admin/model/ValueControls.h"
#include "core/FormState.h"
#include "market/AdminDialogs.h"

class TItem;
class TInstrOwner;
class TSessionContext;

//! The form of the parameter dialog.
class IInstrDlgView {
public:
    virtual ~IInstrDlgView() = default;
    //! The model's values, looks, pages and caption onto the form.
    virtual void Apply() = 0;
    //! Shows the form modally: 1 OK, 2 Cancel. While it is up the form
    //! writes what the user does into the model's controls and tells the
    //! model (Edited, ChooseCurrency, LoadScheduleFile, SetPage).
    virtual int Exec() = 0;
    //! Brings the model's page forward and focuses a control (none: the
    //! focus stays), its text selected when asked.
    virtual void Focus(const std::string& name, bool select) = 0;
    //! Asks for a coupon schedule file; empty when the user cancels.
    virtual std::string ChooseScheduleFile() = 0;
};

//! A coupon schedule file read: the dates written out, the rate and the
//! number of payments a year; or the text to show instead.
struct TCouponSchedule {
    std::string dates, rate, count;
    //! Empty when the file was read and is the instrument's.
    std::string error;
};

//! Reads a coupon schedule file for the instrument of that name: line 1
//! the name, line 2 the payment dates written out, line 3 the rate ";" the
//! count. A file in Windows-1251 is read as such. A file that cannot be
//! opened or read reads as empty; one larger than 1 MiB answers the file
//! error; another instrument's, "Wrong instrument".
TCouponSchedule ReadCouponSchedule(const std::string& path, const std::string& name);

class TInstrDlgModel {
public:
    //! The market tree of a session, placed by its main window's active one.
    TInstrDlgModel(TSessionContext& context, IInstrDlgView& view);
    //! The same over the controls of a binding made elsewhere (every pointer
    //! set); they must outlive the model.
    TInstrDlgModel(TSessionContext& context, IInstrDlgView& view, const TInstrDlgBinding& binding);
    TInstrDlgModel(const TInstrDlgModel&) = delete;
    TInstrDlgModel& operator=(const TInstrDlgModel&) = delete;
    ~TInstrDlgModel();

    //! What the four classes' fields bind.
    const TInstrDlgBinding& Binding() const { return binding_; }

    //! Runs the dialog for an item, or (item none) for a new item of the
    //! type in the active grid window's group: 1 after OK (a request sent
    //! when there was something to send), 2 cancelled or the item gone
    //! meanwhile, 3 a new item with no grid window or group to put it in.
    int ShowModal(TItem* item, std::uint16_t newObjType);

    // What the form shows.
    //! 1 market, 2 sector, 3 group, 4 instrument.
    int Level() const { return level_; }
    const std::string& Caption() const { return caption_; }
    //! The help page of the level shown.
    int HelpContext() const { return HelpContextOf(level_); }
    //! The help page of a level (0 for none of the four).
    static int HelpContextOf(int level);
    bool PageVisible(int page) const { return page >= 0 && page < kInstrPages && pages_[page]; }
    std::string PageCaption(int page) const;
    //! The page in front.
    int Page() const { return page_; }
    //! The looks of each control by name.
    const TFormState& State() const { return state_; }
    ITextCtl& Text(const std::string& name) const;
    ICheckCtl& Check(const std::string& name) const;
    IRadioCtl& Radio(const std::string& name) const;
    //! The currencies both currency boxes list, and the entry chosen in
    //! each (-1: none).
    const std::vector<TAccountEntry>& Currencies() const { return currencies_; }
    int ContrIndex() const { return contrIndex_; }
    int CrossIndex() const { return crossIndex_; }

    // What the user does; the form writes the control first.
    //! A control was typed into or clicked: its handler runs.
    void Edited(const std::string& name);
    //! An entry of a currency box chosen (contract currency or settlement
    //! currency).
    void ChooseCurrency(bool contract, int index);
    //! The "..." button: a coupon schedule file asked for and loaded.
    void LoadScheduleFile();
    //! Loads a coupon schedule file into the controls (shows what fails).
    void LoadSchedule(const std::string& path);
    //! The user brought a page forward.
    void SetPage(int page) { page_ = page; }

private:
    void MakeControls();
    //! Runs the form from the control named until it is cancelled (its answer)
    //! or passes its checks (1); a failed check opens its page at its control.
    int RunForm(std::string focus);
    //! A new item goes under the group of the active window (false: none is
    //! active); a market under the markets.
    bool PlaceNew(TInstrOwner& proto, std::uint32_t& ownerGid);
    //! The markets, sectors and groups above the item, and the form's controls.
    void ShowChain(TInstrOwner& proto, bool isNew);
    void Setup(bool editing);
    //! Shows and enables the controls by level, user and the boxes' states.
    //! Which pages the level and the futures switch offer.
    void ArrangePages();
    void Arrange();
    void FillCurrencies();
    void ShowComputed();
    //! A box ticked by the program runs its handler as a click does.
    void SetCheck(const std::string& name, bool checked);
    bool Checked(const std::string& name) const { return Check(name).Checked(); }
    bool Shown(const std::string& name) const;
    bool Enabled(const std::string& name) const;
    std::optional<TCheckFailure> RunChecks(int& page);
    //! Numbers read strictly and written back plain; the first that is no
    //! number.
    std::optional<TCheckFailure> CheckNumbers(int& page);
    //! The checks at OK, in their order: names and payment dates, the
    //! settings, the dates, the times and the group's T+.
    std::optional<TCheckFailure> CheckNames();
    std::optional<TCheckFailure> CheckSettings();
    std::optional<TCheckFailure> CheckDates();
    std::optional<TCheckFailure> CheckGroupTplus();
    bool BadDate(const char* year, const char* month, const char* day) const;
    std::optional<TCheckFailure> CheckTimes();
    int PageOf(const std::string& name) const;

    TSessionContext& context_;
    IInstrDlgView& view_;
    TInstrDlgBinding binding_;
    std::map<std::string, std::unique_ptr<TTextValue>> ownTexts_;
    std::map<std::string, std::unique_ptr<TCheckValue>> ownChecks_;
    std::map<std::string, std::unique_ptr<TRadioValue>> ownRadios_;
    std::map<std::string, ITextCtl*> texts_;
    std::map<std::string, ICheckCtl*> checks_;
    std::map<std::string, IRadioCtl*> radios_;
    std::int32_t contrCurrId_ = 0, crossCurrId_ = 0;

    int level_ = 0;
    //! The level shown last, for the page kept in front.
    int lastLevel_ = 0;
    bool editing_ = false;
    bool staff_ = false;
    bool root_ = false;
    bool futures_ = false;
    std::string caption_;
    std::string futuresCaption_;
    bool pages_[kInstrPages] = {};
    int page_ = pgBasic;
    TFormState state_;
    std::vector<TAccountEntry> currencies_;
    int contrIndex_ = -1, crossIndex_ = -1;
    // The chain of the item shown, by number (letters may take them away).
    TInstrOwner* scratch_ = nullptr;
    std::uint32_t marketId_ = 0, sectorId_ = 0, groupId_ = 0;
    bool running_ = false;
};
