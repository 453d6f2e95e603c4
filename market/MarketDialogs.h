#pragma once
// The dialogs of the trading objects as the item classes see them: the
// controls and id variables their field descriptors bind to, and the calls
// that open them, one provider per feature: the staff's administration, keys
// and signatures, messages, and the order entry of instruments. The program
// installs each into the session context before the field lists are built
// (TItemReg::DefineAllOptions); tests install fakes. A control left out
// (nullptr) makes its descriptor read the field from the server and never
// send it.
//
// Dialogs that stay open across nested loops must keep the object id of the
// item they were given, never the reference: the item may be deleted while
// the dialog waits.
#include <cstdint>
#include <functional>
#include <string>

#include "core/Controls.h"
#include "core/SessionContext.h"

class TItem;

//! The parameter dialog of markets, sectors, groups and instruments: every
//! control the four classes and their trading parameters bind, by the
//! control's own name.
struct TInstrDlgBinding {
    // Names of every owner.
    ITextCtl* FullNameRus = nullptr;
    ITextCtl* FullNameEng = nullptr;
    ITextCtl* Name = nullptr;
    // Markets.
    ICheckCtl* Stock = nullptr;
    ITextCtl* MarketCode = nullptr;
    ITextCtl* AcntCode = nullptr;
    ICheckCtl* Kred = nullptr;
    ICheckCtl* FuturesChk = nullptr;
    ICheckCtl* AvtMM = nullptr;
    // Sectors (Blocked is the instruments' box too).
    ICheckCtl* Blocked = nullptr;
    IRadioCtl* ClearingWay = nullptr;
    IRadioCtl* SecurityChar = nullptr;
    ICheckCtl* Clearing = nullptr;
    ICheckCtl* Opening = nullptr;
    ITextCtl* AccCode = nullptr;
    ICheckCtl* BLimOrderEnabled = nullptr;
    ICheckCtl* Depoex = nullptr;
    ITextCtl* OrdWait = nullptr;
    ITextCtl* Nmax = nullptr;
    ICheckCtl* Frank = nullptr;
    ICheckCtl* NewFrank = nullptr;
    ICheckCtl* newrules = nullptr;
    ITextCtl* RepoRestrict = nullptr;
    ITextCtl* RandomFrank = nullptr;
    ICheckCtl* SpecTChk = nullptr;
    ICheckCtl* SwopChk = nullptr;
    ICheckCtl* StopStock = nullptr;
    ITextCtl* StopStockPers = nullptr;
    ITextCtl* FrankPers = nullptr;
    ITextCtl* AuctPers = nullptr;
    ITextCtl* TimeOut = nullptr;
    ICheckCtl* DelaySettl = nullptr;
    IRadioCtl* specType = nullptr;
    // Groups.
    ITextCtl* SwiftCode = nullptr;
    ITextCtl* MarketGroup = nullptr;
    ICheckCtl* ChkObj = nullptr;
    ICheckCtl* IndexLess1 = nullptr;
    ICheckCtl* Category1 = nullptr;
    ITextCtl* StopCat1 = nullptr;
    ITextCtl* tplus_sec = nullptr;
    // Trading parameters; the two currencies are the ids of the entries
    // chosen in the ContrCurr and CrossCurr combo boxes (0 for none).
    std::int32_t* ContrCurrId = nullptr;
    std::int32_t* CrossCurrId = nullptr;
    ITextCtl* Atom = nullptr;
    ITextCtl* Lot = nullptr;
    ITextCtl* Min = nullptr;
    ITextCtl* PriceZoom = nullptr;
    IRadioCtl* PriceCalcWay = nullptr;
    IRadioCtl* PriceCalcWay0 = nullptr;
    ITextCtl* DaysClose = nullptr;
    ITextCtl* DaysCupon = nullptr;
    ITextCtl* Nmin = nullptr;
    ITextCtl* NminPlus = nullptr;
    ICheckCtl* Tplus = nullptr;
    ICheckCtl* LimOrderEnabled = nullptr;
    ICheckCtl* TrdOrderEnabled = nullptr;
    ICheckCtl* DirOrderEnabled = nullptr;
    ICheckCtl* DirOrderConfirm = nullptr;
    ICheckCtl* DirQuotEnabled = nullptr;
    ICheckCtl* RepoOrderEnabled = nullptr;
    ICheckCtl* MaxOrderVolumeEnabled = nullptr;
    ITextCtl* MaxOrderVolume = nullptr;
    ICheckCtl* HiddenQtyEnabled = nullptr;
    ICheckCtl* WaitForBuyConfirm = nullptr;
    ICheckCtl* SaveOrderForNextTrade = nullptr;
    ICheckCtl* CashLimitCheck = nullptr;
    ICheckCtl* InstrLimitCheck = nullptr;
    ICheckCtl* SelfDealEnabled = nullptr;
    ITextCtl* VisualPrecision = nullptr;
    ITextCtl* PriceStep = nullptr;
    ITextCtl* CalcPriceDispPerc = nullptr;
    ITextCtl* LastDealPriceDispPerc = nullptr;
    ITextCtl* OpenPosLimitPerc = nullptr;
    ITextCtl* NoLimOpenPosMax = nullptr;
    ITextCtl* SwiftDiv = nullptr;
    ITextCtl* BuyLim = nullptr;
    ITextCtl* SellLim = nullptr;
    ITextCtl* CmsnAddFixed = nullptr;
    ITextCtl* CmsnAddBrPerc = nullptr;
    ITextCtl* SpreadAll = nullptr;
    ITextCtl* SpreadOne = nullptr;
    IRadioCtl* CrossGroup = nullptr;
    ICheckCtl* CuponBox = nullptr;
    IRadioCtl* CuponYear = nullptr;
    ICheckCtl* Dohod = nullptr;
    ICheckCtl* VolContrExists = nullptr;
    ICheckCtl* Veksel = nullptr;
    ITextCtl* MarketGroupI = nullptr;
    ITextCtl* Hours = nullptr;
    ITextCtl* Minutes = nullptr;
    ICheckCtl* MarzhEnbd = nullptr;
    ICheckCtl* Netting = nullptr;
    ICheckCtl* RepoNetting = nullptr;
    // Instruments.
    ITextCtl* ExtCode = nullptr;
    ITextCtl* OpeningPrice = nullptr;
    ITextCtl* Day = nullptr;
    ITextCtl* Month = nullptr;
    ITextCtl* Year = nullptr;
    ITextCtl* Day1 = nullptr;
    ITextCtl* Month1 = nullptr;
    ITextCtl* Year1 = nullptr;
    ITextCtl* PrDay = nullptr;
    ITextCtl* PrMonth = nullptr;
    ITextCtl* PrYear = nullptr;
    ITextCtl* LastDealPrice = nullptr;
    ITextCtl* LastDealVol = nullptr;
    ITextCtl* AverPrice = nullptr;
    ITextCtl* CuponTax = nullptr;
    ITextCtl* PayCnt = nullptr;
    ITextCtl* DayP = nullptr;
    ITextCtl* MonthP = nullptr;
    ITextCtl* YearP = nullptr;
    ITextCtl* DayN = nullptr;
    ITextCtl* MonthN = nullptr;
    ITextCtl* YearN = nullptr;
    ITextCtl* DayX = nullptr;
    ITextCtl* MonthX = nullptr;
    ITextCtl* YearX = nullptr;
    ITextCtl* HoursX = nullptr;
    ITextCtl* MinutesX = nullptr;
    ITextCtl* AccInt = nullptr;
    ITextCtl* Kurs = nullptr;
    ITextCtl* MinMM = nullptr;
    ITextCtl* KorrSwiftCnt = nullptr;
    ITextCtl* KorrSwiftPrc = nullptr;
    ITextCtl* Pdays = nullptr;
    ITextCtl* Adays = nullptr;
    ITextCtl* NumSes = nullptr;
    ITextCtl* DaySes = nullptr;
    ITextCtl* MonthSes = nullptr;
    ITextCtl* YearSes = nullptr;
    ITextCtl* Nominal = nullptr;
    ITextCtl* Percent = nullptr;
    ITextCtl* MarketPrice = nullptr;
    ITextCtl* KredDays = nullptr;
    ITextCtl* Dates1 = nullptr;
    ITextCtl* koeff0 = nullptr;
    ITextCtl* frankprice = nullptr;
    IRadioCtl* OrderDeny = nullptr;
    ICheckCtl* MarketMaker = nullptr;
    ITextCtl* tplusn = nullptr;
    ICheckCtl* DatesBase = nullptr;
    ICheckCtl* Razm = nullptr;
    ICheckCtl* Obrat = nullptr;
    ICheckCtl* VolDoh = nullptr;
    ITextCtl* SettlePrice = nullptr;
    ITextCtl* FirstMargin = nullptr;
    ITextCtl* LimUp = nullptr;
    ITextCtl* LimDown = nullptr;
    ITextCtl* Spred1 = nullptr;
    ITextCtl* Spread1Instr = nullptr;
    ITextCtl* FutAge = nullptr;
    IRadioCtl* InstrType = nullptr;
};

//! The currency dialog.
struct TCurrDlgBinding {
    ITextCtl* Name = nullptr;
    ITextCtl* FullNameRus = nullptr;
    ITextCtl* FullNameEng = nullptr;
    ITextCtl* UstKurs = nullptr;
};

//! The depository message view: the four memos of the message's texts.
struct TDepoMsgDlgBinding {
    IMemoCtl* commentText = nullptr;
    IMemoCtl* commentText2 = nullptr;
    IMemoCtl* inText = nullptr;
    IMemoCtl* inText2 = nullptr;
};

//! The user dialog, with the ids of its chosen firm and organisation.
struct TUserDlgBinding {
    ITextCtl* NickName = nullptr;
    ITextCtl* PDay = nullptr;
    ITextCtl* PMonth = nullptr;
    ITextCtl* PYear = nullptr;
    ICheckCtl* CheckBoxSSLOnly = nullptr;
    ITextCtl* Reserve2 = nullptr;
    ITextCtl* KDay = nullptr;
    ITextCtl* KMonth = nullptr;
    ITextCtl* KYear = nullptr;
    ICheckCtl* Dll = nullptr;
    ICheckCtl* ChgLim = nullptr;
    ITextCtl* Hours = nullptr;
    ITextCtl* Minutes = nullptr;
    ITextCtl* Day = nullptr;
    ITextCtl* Month = nullptr;
    ITextCtl* Year = nullptr;
    ITextCtl* Author = nullptr;
    ITextCtl* UserName = nullptr;
    ICheckCtl* Makler = nullptr;
    ICheckCtl* Admin = nullptr;
    std::int32_t* FirmId = nullptr;
    std::int32_t* OrganId = nullptr;
};

//! The organisation dialog, with the id of its chosen broker firm.
struct TOrganDlgBinding {
    ITextCtl* Name = nullptr;
    ITextCtl* Address = nullptr;
    ITextCtl* BankAcc = nullptr;
    ITextCtl* RNN = nullptr;
    ITextCtl* OpAcc = nullptr;
    ICheckCtl* Internet = nullptr;
    std::int32_t* BrokerFirmId = nullptr;
    ITextCtl* DepoAcc = nullptr;
    ITextCtl* Brok2 = nullptr;
    ICheckCtl* AccessDeny = nullptr;
    ITextCtl* SearchName = nullptr;
    ICheckCtl* Unfair = nullptr;
    ICheckCtl* posMSPD = nullptr;
};

//! The firm dialog, with the ids of its chosen organisation and clearing
//! firm. The trade kinds travel through slot 1 of StatusLong.
struct TFirmDlgBinding {
    ITextCtl* NickName = nullptr;
    ITextCtl* LongCode = nullptr;
    ICheckCtl* Fizik = nullptr;
    std::int32_t* OrganId = nullptr;
    std::int32_t* ClearingFirmId = nullptr;
};

//! The rights dialog: its rights byte, and the object of a new right.
struct TRightDlgBinding {
    IRightsCtl* Rights = nullptr;
    std::int32_t* ObjectId = nullptr;
    char* ObjectWndType = nullptr;
};

//! The calendar day dialog: the day's date and its working-day choice.
struct TSchedDlgBinding {
    ITextCtl* Day = nullptr;
    ITextCtl* Month = nullptr;
    ITextCtl* Year = nullptr;
    IRadioCtl* Holiday = nullptr;
};

//! The message dialog: the kind of addressee, the marks, the eight pieces of
//! the text, the subtype, the nick and the obligatory mark.
struct TMsgDlgBinding {
    IRadioCtl* Type = nullptr;
    ICheckCtl* Modal = nullptr;
    ICheckCtl* Critical = nullptr;
    IMemoCtl* Text[8] = {};
    IRadioCtl* Type1 = nullptr;
    ITextCtl* NickName = nullptr;
    ICheckCtl* Certain = nullptr;
};

//! The set-password dialog: the two digest words of the typed password and
//! the password store text.
struct TSetPwdDlgBinding {
    std::int32_t* DigestLo = nullptr;
    std::int32_t* DigestHi = nullptr;
    ITextCtl* passStore = nullptr;
};

//! How the set-password dialog runs.
struct TSetPwdCall {
    //! The user changes his own password: the old one is asked for and
    //! must be `current`, and the history grows.
    bool oldMode = false;
    std::string current;
    //! No form: `newPassword` is set at once.
    bool direct = false;
    //! Direct: the password to set; otherwise it receives the one typed.
    std::string newPassword;
    //! Told the server's answer to the change (true: accepted).
    std::function<void(bool accepted)> answered = nullptr;
};

//! The transit order dialog: its controls and the ids of its chosen
//! instrument, trade account, receiving firm and auto-repo instrument.
struct TTransitDlgBinding {
    IRadioCtl* Direction = nullptr;
    ITextCtl* Price = nullptr;
    ITextCtl* Volume = nullptr;
    ITextCtl* VolContr = nullptr;
    ITextCtl* ZalogCnt = nullptr;
    ITextCtl* Day = nullptr;
    ITextCtl* Month = nullptr;
    ITextCtl* Year = nullptr;
    ITextCtl* ExpDay = nullptr;
    ITextCtl* ExpMonth = nullptr;
    ITextCtl* ExpYear = nullptr;
    std::int32_t* InstrumentId = nullptr;
    std::int32_t* AccountId = nullptr;
    std::int32_t* ToFirmId = nullptr;
    std::int32_t* RepoInstrumentId = nullptr;
};

//! The valuation group dialog: its edits, the valuation way and the ids of
//! the sector and group chosen in its two lists.
struct TMpriceDlgBinding {
    ITextCtl* NGroup = nullptr;
    ITextCtl* Ndays = nullptr;
    ITextCtl* Nyield = nullptr;
    ITextCtl* Ndiskont1 = nullptr;
    ITextCtl* Rdays = nullptr;
    IRadioCtl* Nway = nullptr;
    std::int32_t* SectorId = nullptr;
    std::int32_t* GroupId = nullptr;
    ITextCtl* KoefA = nullptr;
    ITextCtl* KoefB = nullptr;
    ITextCtl* Ndiskont2 = nullptr;
    ITextCtl* Ndiskont3 = nullptr;
};

//! The signature display form: one signature's parts.
struct TSignFormBinding {
    ITextCtl* EditSignTime = nullptr;
    ITextCtl* EditSignUsernick = nullptr;
    ITextCtl* EditSignUsername = nullptr;
    ITextCtl* EditSignUserfirm = nullptr;
    ITextCtl* EditSignHex1 = nullptr;
    ITextCtl* EditSignHex2 = nullptr;
    ITextCtl* EditSignHex3 = nullptr;
    ITextCtl* EditSignHex4 = nullptr;
    ITextCtl* EditSignRes = nullptr;
};

//! A new order of an instrument as the order and repo dialogs are opened
//! for it. Items are given by number; the dialogs find them again.
struct TOrderEntry {
    std::uint32_t instrumentId = 0;
    //! The quotation line to prefill from; 0 for none.
    std::uint32_t quoteId = 0;
    //! 53 limit order.
    std::uint16_t objType = 53;
    //! -1 none, 0 buy, 1 sell.
    int direction = -1;
    double price = 0;
    std::uint32_t quantity = 0;
    std::uint32_t transitId = 0;
    std::int32_t expDate = 0;
    std::uint32_t trdAccId = 0;
    std::uint32_t repoInstrumentId = 0;
    //! The collateral quantity of a submitted transit order.
    std::uint32_t repoQuantity = 0;
    //! False: the dialog takes the values as confirmed without appearing.
    bool shown = true;
    //! The repo dialog: a negotiated (direct) repo order.
    bool negotiated = false;
    //! The repo dialog: leave its direction as it is.
    bool keepDirection = false;
};

//! The exchange staff's dialogs of the market tree, currencies, users and
//! valuation groups, and the depository message view.
class IAdminDialogs {
public:
    virtual ~IAdminDialogs() = default;

    //! The controls the field descriptors bind to; read once, when the field
    //! lists are built.
    virtual const TInstrDlgBinding& InstrDlg() const = 0;
    virtual const TCurrDlgBinding& CurrDlg() const = 0;
    virtual const TDepoMsgDlgBinding& DepoMsgDlg() const = 0;
    virtual const TUserDlgBinding& UserDlg() const = 0;
    virtual const TMpriceDlgBinding& MpriceDlg() const = 0;
    virtual const TOrganDlgBinding& OrganDlg() const = 0;
    virtual const TFirmDlgBinding& FirmDlg() const = 0;
    virtual const TRightDlgBinding& RightDlg() const = 0;
    virtual const TSchedDlgBinding& SchedDlg() const = 0;

    // The dialogs, modal.
    //! The parameter dialog of an item, or (item none) of a new item of a type.
    virtual void ShowInstrDlg(TItem* item, std::uint16_t newObjType) = 0;
    //! The rights selection dialog for an item.
    virtual void ShowRtSelectDlg(TItem& item) = 0;
    //! The currency dialog of a currency, or (none) of a new currency.
    virtual void ShowCurrDlg(TItem* currency) = 0;
    //! The depository message view of a message.
    virtual void ShowDepoMsgDlg(TItem& message) = 0;
    //! The user dialog of a user, or (none) of a new user.
    virtual void ShowUserDlg(TItem* user) = 0;
    //! The organisation dialog of an organisation, or (none) of a new one;
    //! in query mode its page of the central depository's query.
    virtual void ShowOrganDlg(TItem* organ, bool queryMode) = 0;
    //! The firm dialog of a firm, or (none) of a new firm.
    virtual void ShowFirmDlg(TItem* firm) = 0;
    //! The rights dialog of a right.
    virtual void ShowRightDlg(TItem& right) = 0;
    //! The choice of the object of a new right of an owner (a user or a firm).
    virtual void ShowRtObjectDlg(TItem& owner) = 0;
    //! The dialog of a calendar day.
    virtual void ShowSchedDlg(TItem& day) = 0;
    //! The valuation group dialog of a group, or (none) of a new group.
    virtual void ShowMpriceDlg(TItem* group) = 0;
};

//! Keys, passwords and signatures as the users and signed texts need them.
class ISecurityDialogs {
public:
    virtual ~ISecurityDialogs() = default;

    //! The controls the field descriptors bind to; read once, when the field
    //! lists are built.
    virtual const TSetPwdDlgBinding& SetPwdDlg() const = 0;
    virtual const TSignFormBinding& SignForm() const = 0;

    //! Generates the keys of the user with that nick.
    virtual void GenerateKeys(const std::string& nick) = 0;
    //! The set-password dialog for a user, interactive, with empty texts.
    virtual void ShowSetPwdDlg(TItem& user) = 0;
    //! The set-password dialog for a user as the call says: 1 a change was
    //! sent, 2 cancelled or refused, 3 nothing done (no user, or one whose
    //! password is not set here).
    virtual int SetPassword(TItem* user, TSetPwdCall& call) = 0;
    //! True while the set-password dialog runs.
    virtual bool PasswordDialogOpen() const = 0;
};

//! Text messages between users.
class IMessageDialogs {
public:
    virtual ~IMessageDialogs() = default;
    //! The controls the message descriptors bind to; read once, when the
    //! field lists are built.
    virtual const TMsgDlgBinding& MsgDlg() const = 0;
    //! The message dialog for a new message to a nick (a user's nick for
    //! type 0, a firm's for type 1, none for type 2).
    virtual void ShowMsgDlg(const std::string& nick, int type) = 0;
    //! Shows a received message by its number once the letter that brought
    //! it is done; behind the one shown, in order, when the dialog is busy.
    virtual void ShowRcvdMsg(std::uint32_t id) = 0;
    //! A received message joined its group: the system record of a server
    //! notice and the sound of a new message.
    virtual void MessageArrived(std::uint32_t id) = 0;
};

//! The order dialogs as an instrument opens them for a new order; the answer
//! of a modal one is its modal result (1 for a confirmed order).
class IOrderEntryDialogs {
public:
    virtual ~IOrderEntryDialogs() = default;

    //! The transit order dialog's controls; read once, when the field lists
    //! are built.
    virtual const TTransitDlgBinding& TransitDlg() const = 0;

    //! The limit and market order dialog, for a new order.
    virtual int ShowOrderDlg(const TOrderEntry& entry) = 0;
    //! The repo order dialog, for a new order.
    virtual int ShowRepoDlg(const TOrderEntry& entry) = 0;
    //! The direct order dialog, for a new order of an instrument.
    virtual void ShowDirectDlg(std::uint32_t instrumentId) = 0;
    //! The two-sided order dialog, its preset values cleared, MM unticked.
    virtual void ShowBOrderDlg(std::uint32_t instrumentId) = 0;
    //! The transit order dialog for a new transit order: the order dialog's
    //! prefilled values and its own Price, Volume, VolContr and
    //! VolContrClose emptied, the quotation line (0 none) and direction set.
    virtual void ShowTransitDlg(std::uint32_t instrumentId, int direction, std::uint32_t quoteId) = 0;
    //! The transit order dialog again, after its create request failed.
    virtual void ReshowTransitDlg(std::uint32_t transitId) = 0;
};

// The providers of the context in force. While a feature has none installed
// (in tests that do not ask for it), its bindings have no controls and
// opening one of its dialogs raises an Exception naming the feature.
inline IAdminDialogs& AdminDialogs() { return SessionContext().AdminDialogs(); }
inline ISecurityDialogs& SecurityDialogs() { return SessionContext().SecurityDialogs(); }
inline IMessageDialogs& MessageDialogs() { return SessionContext().MessageDialogs(); }
inline IOrderEntryDialogs& OrderEntryDialogs() { return SessionContext().OrderEntryDialogs(); }
