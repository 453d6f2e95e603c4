/*
 * Builds a small market for the order entry tests by feeding a real TProtocol a login frame and
 * then object letters, as if a server had sent them. EntryMarket owns the protocol and the global
 * registrations it needs, and its destructor takes them down again. EntryModel creates one market
 * per test, scripts the dialog's user through Fill and reads back what was sent or shown. Creates
 * and Boxes both empty what they read, so each call reports only what came since the last one.
 */
#include "tests/orders/EntryModel.h"

#include "core/ItemGroup.h"
#include "core/ItemReg.h"
#include "core/SessionContext.h"
#include "core/Str.h"
#include "core/UserKind.h"
#include "core/WndInfo.h"
#include "market/MarketClasses.h"
#include "tests/support/MarketLetters.h"
#include "tests/support/SessionState.h"

namespace entrytest {

FakeControls::FakeControls() = default;

// Pointers to this object's own fakes, which must live as long as the model using them. The
// controls are split between c and c.bound: restVolume, for one, goes into c but restVolContr into
// c.bound.
TOrderDlgControls FakeControls::Controls() {
    TOrderDlgControls c;
    TOrderDlgBinding& b = c.bound;
    b.Direction = &Direction;
    c.Type = &Type;
    b.Razdel = &Razdel;
    b.Period11 = &Period11;
    b.MO = &MO;
    b.Price = &Price;
    b.Volume = &Volume;
    b.Hidden = &Hidden;
    b.VolContr = &VolContr;
    b.OpeningYield = &OpeningYield;
    b.Hours = &Hours;
    b.Minutes = &Minutes;
    b.Day = &Day;
    b.Month = &Month;
    b.Year = &Year;
    b.Fiz = &Fiz;
    b.Ord = &Ord;
    b.Tran = &Tran;
    b.TQuantity = &TQuantity;
    b.AverPrice = &AverPrice;
    c.TVolume = &TVolume;
    c.RealVol = &RealVol;
    c.TRealVol = &TRealVol;
    c.LRealVol = &LRealVol;
    c.restVolume = &restVolume;
    b.restVolContr = &restVolContr;
    c.QuantityPcs = &QuantityPcs;
    c.IndNom = &IndNom;
    b.TOD_Price = &TOD_Price;
    b.TOM_SPT_Price = &TOM_SPT_Price;
    b.TOD_Volume = &TOD_Volume;
    b.TOM_SPT_Volume = &TOM_SPT_Volume;
    b.ComissPrc = &ComissPrc;
    b.Comission = &Comission;
    b.TotalVolumeOnly = &TotalVolumeOnly;
    b.OnePriceOnly = &OnePriceOnly;
    b.ClearRest = &ClearRest;
    b.MM = &MM;
    c.avt = &avt;
    return c;
}

EntryMarket::EntryMarket() {
    testenv::SetUserType(utNone);
    // The cast makes the pointer type match the session's member; the earlier host is kept for the
    // destructor.
    previousHost = InstallPart(&TSessionParts::MarketHost, static_cast<IMarketHost*>(&host));
    RegisterItemClasses(MarketItemUnits(), MarketItemCodes());
    TItemReg::DefineAllOptions();
    protocol = std::make_unique<TProtocol>(SessionContext(), protocolHost, protocolHost, waiting, library, clock);
    // A trader of firm 1010, session 0x53000001, trading date 2025-03-14.
    sim::Writer login;
    // The fields are read by position, so their order and widths matter. RefuseFirstCreate repeats
    // the session number written here, and the two must stay equal.
    login.Char(2).Char(static_cast<char>(utTrader)).Long(1000).Long(0x53000001).Long(TradeDate).Char(1).Long(1010);
    const auto body = catletters::Bytes(login);
    TData frame = TData::FromBody(body.data(), body.size());
    // The login goes through before any object is created, so the session, date and firm are known
    // by then.
    protocol->Dispatch(frame);
    protocol->CreateStandard();
    // Each level names the group its children live in: SHARES points to MarketGroup, EQ to
    // SectorGroup, G1 to InstrumentGroup, where SHARE1 is created. Parents come first, and a
    // changed group number has to change in both places.
    Create(2, 100, 17, {{"Name", "SHARES"}, {"Stock", 1}, {"ChildGroup", static_cast<int>(MarketGroup)}});
    Create(MarketGroup, 110, 15,
           {{"Name", "EQ"}, {"ChildGroup", static_cast<int>(SectorGroup)}, {"VolContrExists", 1}, {"VisualPrecision", 2}});
    Create(SectorGroup, 120, 46, {{"Name", "G1"}, {"ChildGroup", static_cast<int>(InstrumentGroup)}});
    Create(InstrumentGroup, Share, 48,
           {{"Name", "SHARE1"},
            {"State", 3},
            {"OrderGroup", static_cast<int>(OrderGroup)},
            {"QuotGroup", static_cast<int>(QuotGroup)},
            {"DirQuotGroup", 2013},
            {"DealGroup", 2004},
            {"InactiveOrderGroup", 2005},
            {"VisualPrecision", 2},
            {"Lot", 1},
            {"Atom", 1},
            {"Kurs", 1.0},
            {"KorrSwiftCnt", 1.0},
            {"KorrSwiftPrc", 1.0}});
    // The order matters: ACC-01 comes first and is what TrdAccChange(0) picks. ACC-02 asks for
    // confirmation, and FX-01 has another MarktType than the two stock accounts.
    Create(19, Acc01, 23, {{"Name", "ACC-01"}, {"MarktType", 1}, {"PosAccGroup", 3001}});
    Create(19, Acc02, 23, {{"Name", "ACC-02"}, {"MarktType", 1}, {"PosAccGroup", 3002}, {"ReqConfirm", 1}, {"ACCTYPE", 2}});
    Create(19, Fx01, 23, {{"Name", "FX-01"}, {"MarktType", 0}, {"PosAccGroup", 3003}});
    // Throws away whatever the setup itself sent, so Creates starts with the test's own requests.
    protocolHost.Take();
}

EntryMarket::~EntryMarket() {
    // Undoes the constructor: the items go while their protocol exists, then the protocol, then
    // the shared tables. The host stays installed until the end, so it is there for anything
    // released before it.
    protocol->ClearRootGroups();
    protocol.reset();
    FreeWndInfoTable();
    TItemReg::ReleaseAll();
    ClearGroupPaths();
    testenv::SetUserType(utNone);
    InstallPart(&TSessionParts::MarketHost, previousHost);
}

// Works on the session in force and needs no EntryMarket object, so tests can call it statically;
// the item made is returned.
TItem* EntryMarket::Create(std::uint32_t gid, std::uint32_t id, int type, std::initializer_list<Field> fields) {
    return marketletters::ApplyObject(catletters::Create(gid, id, type, fields));
}

void EntryMarket::Change(std::uint32_t gid, std::uint32_t id, int type, std::initializer_list<Field> fields) {
    marketletters::ApplyObject(catletters::Change(gid, id, type, fields));
}

void EntryMarket::Delete(std::uint32_t gid, std::uint32_t id) { marketletters::ApplyObject(catletters::Delete(gid, id)); }

std::vector<std::vector<std::uint8_t>> EntryMarket::Creates() {
    std::vector<std::vector<std::uint8_t>> creates;
    // Takes all waiting frames but keeps only the creates, so frames of other kinds are lost to
    // later calls. The size test guards the look at the second byte.
    for (auto& frame : protocolHost.Take())
        if (frame.size() > 1 && frame[1] == 10) creates.push_back(std::move(frame));
    return creates;
}

void EntryModel::SetUp() {
    // Set before the market and undone in TearDown, since the language is a global that would
    // carry over into the next test.
    LangRus = 0;
    host.folder = files.path();
    model.SetView(&view, &view);
    market = std::make_unique<EntryMarket>();
}

void EntryModel::TearDown() {
    market.reset();
    LangRus = 1;
}

TOrderCall EntryModel::NewOrder(int direction) const {
    TOrderCall call;
    call.instrumentId = Share;
    call.presetDir = direction;
    return call;
}

void EntryModel::Fill(int direction, const std::string& price, const std::string& volume) {
    // The step runs once the dialog is shown, hence the copies. Each handler is called right after
    // its control is set, so the model sees the direction, then the price, then the volume.
    Type([this, direction, price, volume] {
        controls.Direction.SetItemIndex(direction);
        model.DirectionClick();
        controls.Price.SetText(price);
        model.PriceChange();
        controls.Volume.SetText(volume);
        model.VolumeChange();
        // The first stock account, which needs no confirmation.
        model.TrdAccChange(0);
    });
}

void EntryModel::RefuseFirstCreate(std::uint16_t code) {
    sim::Writer answers;
    answers.Char(13).Long(0x53000001).Word(1).Word(code).Word(0);
    const auto body = catletters::Bytes(answers);
    TData frame = TData::FromBody(body.data(), body.size());
    protocol().Dispatch(frame);
}

std::vector<std::string> EntryModel::Boxes() {
    std::vector<std::string> texts;
    for (const auto& b : boxes.shown) texts.push_back(b.text);
    // Cleared so that the next call returns new boxes only.
    boxes.shown.clear();
    return texts;
}

}  // namespace entrytest
