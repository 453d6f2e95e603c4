/*
 * Keeps the settings in one ini file: program-wide variables under "System", and for each user a
 * section named by the nick, beside nick-prefixed ones for window places, marked instruments and
 * sheets. ConfigSetup must bind the variables to the options before they can be loaded or saved;
 * SetUser then switches the section names, loads the user's values and fills in a new user's
 * defaults. Saves that touch several keys run inside a batch. Windows, instruments and the login
 * come through the host, and the code copes with having none.
 */
#include "shell/Settings.h"

#include <algorithm>
#include <sys/stat.h>

#include "core/Folders.h"
#include "core/Str.h"
#include "core/UserKind.h"
#include "platform/Paths.h"

#ifdef ZARQ_DEFAULT_HOST
static constexpr const char* kDefaultHost = ZARQ_DEFAULT_HOST;
#else
// The server address of the exchange's installation comes from the build.
static constexpr const char* kDefaultHost = "";
#endif

// The index runs parallel to Snd1..Snd8 and SndFile1..SndFile8. The paths are appended to
// SoundBase() without a separator, so the base has to end with a slash.
const char* const DefaultSoundFiles[8] = {
    "Sounds/buy.mp3",     "Sounds/sell.mp3",    "Sounds/frankfurt_start.mp3", "Sounds/reject.mp3",
    "Sounds/message.mp3", "Sounds/tamasha.wav", "Sounds/train.wav",           "Sounds/mm.wav",
};

namespace {
std::string gSoundBase;
}  // namespace

std::string SoundBase() { return gSoundBase.empty() ? WorkDir() : gSoundBase; }
// ConfigSetup builds the default sound paths from the base of that moment, so the folder has to be
// set before it.
void SetSoundBase(std::string folder) { gSoundBase = std::move(folder); }

const char* const SettingsFileExt = "zarq";
const char* const SettingsFileFilter = "Registry files (*.zarq)|*.zarq";
const char* const SettingsImportedText = "Настройки загружены.\nНеобходимо перезапустить программу.";

namespace {

const char* const kSystemSection = "System";
// The order must match names[] in BuildSections, and IsReservedSheet refuses these names for
// sheets.
const char* const kBaseNames[5] = {"Desktop", "Desktop_View", "Selected", "FavouriteSelect", "Tabs"};
const char* const kDefaultSheets[5] = {"Equities", "Forex", "Futures", "Repo", "TBills"};

constexpr int kTransitWindow = 23;

// Windows a new user finds open, by user kind.
const std::vector<const char*> kITraderWindows = {"14", "23", "4", "8", "33"};
const std::vector<const char*> kBrokerWindows = {"14", "15", "23", "29", "30", "4", "33"};
const std::vector<const char*> kOtherWindows = {"14", "15", "29", "30", "4", "33"};


// Returns -1 for a bad digit, since 0 is a valid value.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Writes the low byte first whatever the machine's byte order: 44 becomes 2C 00 00 00. The shifts
// work on the unsigned value, so negative coordinates keep their bit pattern.
void PutLe32(std::string& out, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

// The inverse of PutLe32, from the highest byte down. The caller must make sure that four bytes
// from `at` on exist.
int32_t GetLe32(const std::string& in, size_t at) {
    uint32_t u = 0;
    // Without the cast to unsigned char, a byte of 0x80 or more could be sign-extended and spoil
    // the higher bits.
    for (int i = 3; i >= 0; --i) u = (u << 8) | static_cast<unsigned char>(in[at + size_t(i)]);
    return static_cast<int32_t>(u);
}

}  // namespace

// ---------------------------------------------------------------- variables

void TIntVar::Save(const std::string& section) { Ini.WriteInteger(section, Key, *var_); }
void TIntVar::Load(const std::string& section) { *var_ = Ini.ReadInteger(section, Key, def_); }

// The variable is bound to either a bool or an int, and the pointer that is set decides which one
// is used.
void TBoolVar::Save(const std::string& section) { Ini.WriteBool(section, Key, bool_ ? *bool_ : *int_ != 0); }
void TBoolVar::Load(const std::string& section) {
    const bool v = Ini.ReadBool(section, Key, def_);
    if (bool_)
        *bool_ = v;
    else
        *int_ = v ? 1 : 0;
}

void TStringVar::Save(const std::string& section) { Ini.WriteString(section, Key, *var_); }
void TStringVar::Load(const std::string& section) { *var_ = Ini.ReadString(section, Key, def_); }

TVar& TVarList::Add(std::unique_ptr<TVar> var) {
    vars_.push_back(std::move(var));
    return *vars_.back();
}

void TVarList::Save(const std::string& section) {
    for (auto& v : vars_) v->Save(section);
}

void TVarList::Load(const std::string& section) {
    for (auto& v : vars_) v->Load(section);
}

// ---------------------------------------------------------------- placement

std::string PlacementToHex(const WindowPlacement& p) {
    std::string bytes;
    // This order is the file format: eleven 32-bit values make 44 bytes or 88 hex digits.
    // PlacementFromHex has to list the fields in the same order.
    for (int32_t v : {p.length, p.flags, p.showCmd, p.ptMinPosition.x, p.ptMinPosition.y, p.ptMaxPosition.x,
                      p.ptMaxPosition.y, p.rcNormalPosition.left, p.rcNormalPosition.top, p.rcNormalPosition.right,
                      p.rcNormalPosition.bottom})
        PutLe32(bytes, v);
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char b : bytes) {
        // High digit first, so a placement whose length is 44 starts with "2C000000".
        hex.push_back(digits[b >> 4]);
        hex.push_back(digits[b & 15]);
    }
    return hex;
}

bool PlacementFromHex(std::string_view hex, WindowPlacement& p) {
    // The exact length also keeps hex[i + 1] and the eleven four-byte reads below within range.
    if (hex.size() != 88) return false;
    std::string bytes;
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int hi = HexValue(hex[i]), lo = HexValue(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes.push_back(static_cast<char>(hi * 16 + lo));
    }
    // Decoded into a local first, so that a rejected string leaves the caller's placement
    // untouched.
    WindowPlacement r;
    int32_t* fields[] = {&r.length, &r.flags, &r.showCmd, &r.ptMinPosition.x, &r.ptMinPosition.y,
                         &r.ptMaxPosition.x, &r.ptMaxPosition.y, &r.rcNormalPosition.left, &r.rcNormalPosition.top,
                         &r.rcNormalPosition.right, &r.rcNormalPosition.bottom};
    for (size_t i = 0; i < 11; ++i) *fields[i] = GetLe32(bytes, 4 * i);
    // The first field holds the size of the whole record, 11 * 4 = 44; any other value means the
    // digits are not a placement.
    if (r.length != 44) return false;
    p = r;
    return true;
}

// ---------------------------------------------------------------- the store

TSettings::TSettings(std::string fileName) : ini_([&] {
    struct stat st {};
    // Runs before ini_ gets the name, so a first start finds an empty file; a file that stat can
    // see is left alone.
    if (::stat(fileName.c_str(), &st) != 0) WriteFileAtomically(fileName, {});
    return fileName;
}()) {
    BuildSections();
}

std::string TSettings::DefaultFileName() { return AppDataDir() + "ZARQ.ini"; }

std::string TSettings::ReadProblem() const {
    if (ini_.ReadError().empty()) return {};
    return std::string(Lang("Не удалось прочитать файл настроек ", "The settings file ")) + ini_.FileName() +
           Lang(": ", " could not be read: ") + ini_.ReadError() + ".\n" +
           Lang("Используются настройки по умолчанию; файл оставлен как есть и не будет перезаписан. "
                "Исправьте или удалите его и запустите программу снова.",
                "The default settings are used; the file is left as it is and is not written over. "
                "Correct or remove it and start the program again.");
}

void TSettings::BuildSections() {
    // Without a user the sections carry their bare names; for the nick "ab" the first becomes
    // "ab_Desktop". Has to run again whenever user_ changes.
    std::string* names[5] = {&desktop_, &desktopView_, &selected_, &favourites_, &tabs_};
    for (int i = 0; i < 5; ++i) *names[i] = user_.empty() ? kBaseNames[i] : user_ + "_" + kBaseNames[i];
}

std::string TSettings::SheetSection(std::string_view sheet) const {
    return user_.empty() ? std::string(sheet) : user_ + "_" + std::string(sheet);
}

// Gives 0 without a host, which SetUser takes as a kind not yet known and does nothing.
int TSettings::UserKind() const { return host_ ? host_->UserType() : 0; }
std::string TSettings::LoginNick() const { return host_ ? host_->LoginNick() : std::string(); }

// The variables keep pointers into `o`, so it has to live as long as they are loaded or saved. A
// second call clears both lists first, which drops the bindings to the earlier options.
void TSettings::ConfigSetup(MainFormSettings& o) {
    options_ = &o;
    SystemList.Clear();
    UserList.Clear();
    TIniFile& ini = ini_;
    // The helpers wrap the raw pointer at once, so the lists own the variables.
    auto sys = [&](auto* var) { SystemList.Add(std::unique_ptr<TVar>(var)); };
    auto usr = [&](auto* var) { UserList.Add(std::unique_ptr<TVar>(var)); };
    sys(new TStringVar(ini, "Host", &o.Host, kDefaultHost));
    sys(new TStringVar(ini, "Port", &o.Port, "1530"));
    sys(new TStringVar(ini, "User", &o.User, ""));
    sys(new TStringVar(ini, "InfoPath", &o.InfoPath, ""));
    sys(new TBoolVar(ini, "AutoReconnect", &o.AutoReconnect, true));
    sys(new TBoolVar(ini, "WaitFirstUpd", &o.WaitFirstUpd, true));
    sys(new TBoolVar(ini, "USBPasswdTheSame", &o.USBPasswdTheSame, true));
    sys(new TBoolVar(ini, "SSLSession", &o.SSLSession, true));
    sys(new TIntVar(ini, "KeysStore", &KeysStore, 1));
    sys(new TIntVar(ini, "nhost", &o.nhost, 0));
    sys(new TBoolVar(ini, "AutoMode", &o.AutoMode, true));
    sys(new TBoolVar(ini, "UseProxy", &o.UseProxy, false));
    sys(new TStringVar(ini, "SocksHost", &o.SocksHost, "127.0.0.1"));
    sys(new TStringVar(ini, "SocksPort", &o.SocksPort, "1080"));
    sys(new TBoolVar(ini, "UseAuth", &o.UseAuth, false));
    sys(new TStringVar(ini, "ProxyLogin", &o.ProxyLogin, "ProxyLogin"));
    sys(new TStringVar(ini, "ProxyPass", &o.ProxyPass, "ProxyPass"));
    sys(new TStringVar(ini, "DISK_DIR", &DISK_DIR, AppDataDir()));
    sys(new TStringVar(ini, "TokenModule", &o.TokenModule, "opensc-pkcs11.so"));
    sys(new TStringVar(ini, "TokenAdminPassword", &o.TokenAdminPassword, ""));
    // A default-constructed object supplies the defaults, so that they are not repeated here.
    const SslSettings ssl;
    sys(new TStringVar(ini, "SSLCipherList", &o.Ssl.cipherList, ssl.cipherList));
    sys(new TStringVar(ini, "SSLMinProtocol", &o.Ssl.minProtocol, ssl.minProtocol));
    sys(new TStringVar(ini, "SSLMaxProtocol", &o.Ssl.maxProtocol, ssl.maxProtocol));
    sys(new TStringVar(ini, "SSLServerName", &o.Ssl.serverName, ssl.serverName));
    sys(new TStringVar(ini, "TradingPhones", &o.TradingPhones, ""));

    // From here on the variables belong to the user: they are loaded and saved under the nick's
    // section, so each user has their own values.
    usr(new TBoolVar(ini, "SaveOptions", &o.SaveOptions, true));
    usr(new TBoolVar(ini, "LanguageRus", &LangRus, true));
    usr(new TBoolVar(ini, "ShowMsgs", &o.ShowMsgs, true));
    usr(new TIntVar(ini, "UpdateTime", &o.UpdateTime, 5));
    usr(new TBoolVar(ini, "ShowBest", &o.ShowBest, true));
    usr(new TBoolVar(ini, "ConfOrd", &o.ConfOrd, true));
    usr(new TIntVar(ini, "SndReset", &o.SndReset, 0));
    // The arrays tie the numbered fields to the numbered keys: i = 0 stands for Snd1, SndFile1 and
    // DefaultSoundFiles[0].
    bool* snd[8] = {&o.Snd1, &o.Snd2, &o.Snd3, &o.Snd4, &o.Snd5, &o.Snd6, &o.Snd7, &o.Snd8};
    std::string* sndFile[8] = {&o.SndFile1, &o.SndFile2, &o.SndFile3, &o.SndFile4,
                               &o.SndFile5, &o.SndFile6, &o.SndFile7, &o.SndFile8};
    for (int i = 0; i < 8; ++i) usr(new TBoolVar(ini, "Snd" + std::to_string(i + 1), snd[i], true));
    for (int i = 0; i < 8; ++i)
        usr(new TStringVar(ini, "SndFile" + std::to_string(i + 1), sndFile[i], SoundBase() + DefaultSoundFiles[i]));
    usr(new TBoolVar(ini, "TranMsg", &o.TranMsg, false));
    usr(new TBoolVar(ini, "Depozit", &o.Depozit, false));
    usr(new TBoolVar(ini, "ColorsGrig", &o.ColorsGrig, false));
    usr(new TBoolVar(ini, "MO", &o.MO, false));
    usr(new TBoolVar(ini, "ORD", &o.ORD, false));
    usr(new TIntVar(ini, "OrdDlgTop", &o.OrdDlgTop, NoOrdDlgPlace));
    usr(new TIntVar(ini, "OrdDlgLeft", &o.OrdDlgLeft, NoOrdDlgPlace));
}

void TSettings::LoadSystem() { SystemList.Load(kSystemSection); }

void TSettings::SaveSystem() {
    TIniFile::Batch batch(ini_);
    SystemList.Save(kSystemSection);
}

// Works in the "System" section whatever the variable, so it does not suit one from UserList.
void TSettings::LoadVar(TVar& var) { var.Load(kSystemSection); }

void TSettings::SaveVar(TVar& var) {
    TIniFile::Batch batch(ini_);
    var.Save(kSystemSection);
}

// An empty nick stands for the login nick of the session. The two forms differ: only a given nick
// loads the user's variables, and only the empty one uses up newUser_ and opens the transit window
// for a new user.
void TSettings::SetUser(const std::string& nick) {
    const int kind = UserKind();
    if (kind == 0) return;
    const std::string name = nick.empty() ? LoginNick() : nick;
    if (name.empty()) return;
    // Loading again for the nick already in force would overwrite option values changed since and
    // not yet saved.
    if (!nick.empty() && nick == user_) return;

    // The name and the sections built from it must change before anything below reads or writes
    // the file, or one user's data would land in another's sections.
    user_ = name;
    BuildSections();
    DesktopWindowList = ini_.ReadSection(desktopView_);
    // For a nick with no section yet this yields the defaults, which the block below then writes
    // out.
    if (!nick.empty()) UserList.Load(user_);

    // The section named by the nick marks a known user. Saving UserList creates it, so the
    // starting sheets and windows are not written over the user's own at the next login.
    if (!ini_.SectionExists(user_)) {
        // Written as one change, before any window opens below.
        TIniFile::Batch batch(ini_);
        UserList.Save(user_);
        for (int i = 0; i < 5; ++i) SaveTab(kDefaultSheets[i], i);
        const auto& windows = kind == utItrader ? kITraderWindows : kind == utBroker ? kBrokerWindows : kOtherWindows;
        for (const char* key : windows) ini_.WriteInteger(desktopView_, key, 1);
        newUser_ = true;
    }
    const bool transitUser = kind == utItrader || kind == utBroker;
    // newUser_ may come from an earlier call that gave the nick; clearing it here keeps the
    // transit window from being opened again by a later call.
    if (nick.empty() && newUser_) {
        newUser_ = false;
        if (transitUser && host_) host_->ShowChild(kTransitWindow);
    }
    if (transitUser && host_) host_->ShowTransitIfNeed();

    // Puts the default sound files in place of the loaded ones until SndReset is 2. It has to come
    // after the load, which would undo it, and the 2 reaches the file only when UserList is next
    // saved.
    if (options_ && options_->SndReset != 2) {
        std::string* files[8] = {&options_->SndFile1, &options_->SndFile2, &options_->SndFile3, &options_->SndFile4,
                                 &options_->SndFile5, &options_->SndFile6, &options_->SndFile7, &options_->SndFile8};
        for (int i = 0; i < 8; ++i) *files[i] = SoundBase() + DefaultSoundFiles[i];
        options_->SndReset = 2;
    }
}

void TSettings::SaveUser() {
    // Without a login or a user set, the section names would be the bare ones, and nothing may be
    // saved under them.
    if (LoginNick().empty() || user_.empty() || user_ == "0") return;
    // Spans the batches that the methods called below open for themselves.
    TIniFile::Batch batch(ini_);
    UserList.Save(user_);
    SaveAllChildren();
    SaveSelected();
    SaveFavourites();
}

// ---------------------------------------------------------------- placement

void TSettings::SaveChild(ISettingsChild& window) {
    TIniFile::Batch batch(ini_);
    window.SaveLayout();
    SavePlacement(window, window.WindowKey());
}

bool TSettings::LoadChild(ISettingsChild& window) { return LoadPlacement(window, window.WindowKey()); }

void TSettings::SavePlacement(ISettingsChild& window, const std::string& key) {
    // The valuation table and the repo compensation payments always open afresh.
    if (key == "25" || window.WndType() == 34) return;
    TIniFile::Batch batch(ini_);
    ini_.WriteString(desktop_, key, PlacementToHex(window.Placement()));
    // Marks the window as part of the desktop. IsDesktopWindow looks only for the key, not at its
    // value.
    ini_.WriteInteger(desktopView_, key, 1);
}

bool TSettings::LoadPlacement(ISettingsChild& window, const std::string& key) {
    if (!ini_.SectionExists(desktop_)) return false;
    // "0" stands for no saved place. A damaged string ends the same way: the window is not moved
    // and the caller gets false.
    const std::string hex = ini_.ReadString(desktop_, key, "0");
    WindowPlacement p;
    if (hex == "0" || !PlacementFromHex(hex, p)) return false;
    window.SetPlacement(p);
    return true;
}

bool TSettings::IsDesktopWindow(const std::string& key) const { return ini_.ValueExists(desktopView_, key); }

void TSettings::SaveAllChildren() {
    // A logout or an exit before the session's load was over would put the
    // few windows of the moment in place of the desktop the next login brings.
    if (host_ && !host_->DesktopRestored()) return;
    TIniFile::Batch batch(ini_);
    // Erased first, so that windows closed since the last save drop out of the desktop. Their
    // places in the other section stay and serve when they are opened again.
    ini_.EraseSection(desktopView_);
    if (!host_) return;
    const auto children = host_->Children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) SaveChild(**it);
}

// ---------------------------------------------------------------- instruments

void TSettings::SaveMarks(const std::string& section, bool InstrumentMarks::*mark) {
    std::vector<InstrumentMarks> list;
    // Leaves before the erase below: when the host can't give the instruments, the marks already
    // saved must survive.
    if (!host_ || !host_->Instruments(list)) return;
    TIniFile::Batch batch(ini_);
    // Only marked instruments are written back, so a mark taken off shows as a missing key. `mark`
    // picks the flag, which lets one routine serve both the selected and the favourite section.
    ini_.EraseSection(section);
    for (const auto& i : list)
        if (i.*mark) ini_.WriteInteger(section, std::to_string(i.id), 1);
}

void TSettings::SaveSelected() { SaveMarks(selected_, &InstrumentMarks::active); }

void TSettings::EraseSelected() { ini_.EraseSection(selected_); }

bool TSettings::InstrSelected(int32_t id) const { return ini_.ReadBool(selected_, std::to_string(id), false); }

void TSettings::SaveFavourites() { SaveMarks(favourites_, &InstrumentMarks::favourite); }

// Changes the single key right away, while SaveFavourites rewrites the whole section from the
// host's list.
void TSettings::SaveFavouriteInstr(int32_t id, bool on) {
    if (on)
        ini_.WriteInteger(favourites_, std::to_string(id), 1);
    else
        ini_.DeleteKey(favourites_, std::to_string(id));
}

// More than a query, hence not const: a favourite that no sheet lists any longer is deleted from
// the file on the way, and the answer is false.
bool TSettings::IsFavouriteInstr(int32_t id) {
    const std::string key = std::to_string(id);
    if (!ini_.ValueExists(favourites_, key)) return false;
    if (FindTabOfInstr(id) == "0") {
        ini_.DeleteKey(favourites_, key);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- sheets

std::vector<std::string> OrderTabs(const std::vector<std::pair<std::string, int32_t>>& sheets) {
    const size_t n = sheets.size();
    std::vector<bool> taken(n, false);
    std::vector<std::pair<int64_t, size_t>> order;  // (sort key, file index)
    // The first sheet to claim a free position within 0..n-1 gets it as sort key; the others get
    // n. With A=1, B=0, C=1, D=9 and n = 4 the keys are 1, 0, 4, 4 and the order is B, A, C, D.
    for (size_t i = 0; i < n; ++i) {
        const int32_t p = sheets[i].second;
        // The range tests must come before taken[], which has only n entries.
        const bool valid = p >= 0 && size_t(p) < n && !taken[size_t(p)];
        if (valid) taken[size_t(p)] = true;
        order.emplace_back(valid ? int64_t(p) : int64_t(n), i);
    }
    // Needs a stable sort: the sheets sharing key n would otherwise lose their file order.
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> names;
    for (const auto& o : order) names.push_back(sheets[o.second].first);
    return names;
}

std::vector<std::string> TSettings::LoadTabs() const {
    // Positions are ours to write, but a hand-edited or half-written file may
    // repeat one or leave the range; such sheets follow the others instead of
    // the arrangement stalling or failing.
    std::vector<std::pair<std::string, int32_t>> sheets;
    // A position read as -1 is out of range for OrderTabs, so the sheet moves to the end instead
    // of being lost.
    for (auto& name : ini_.ReadSection(tabs_)) sheets.emplace_back(name, ini_.ReadInteger(tabs_, name, -1));
    return OrderTabs(sheets);
}

bool TSettings::IsReservedSheet(std::string_view sheet) const {
    // A sheet's section is "<nick>_<sheet>": a sheet named like one of the
    // user's own sections (or "System" before a user is set) would share it.
    if (user_.empty() && IniNamesEqual(sheet, kSystemSection)) return true;
    // The comparison disregards case, so "tabs" is refused as well as "Tabs".
    return std::any_of(std::begin(kBaseNames), std::end(kBaseNames), [&](const char* b) { return IniNamesEqual(sheet, b); });
}

bool TSettings::SaveTab(const std::string& name, int32_t position) {
    if (IsReservedSheet(name)) return false;
    return ini_.WriteInteger(tabs_, name, position);
}

bool TSettings::RenameTab(const std::string& oldName, const std::string& newName) {
    // Checked ahead of any change, so a refused name leaves the old sheet whole.
    if (IsReservedSheet(newName)) return false;
    TIniFile::Batch batch(ini_);
    // The position moves to the new name; written afresh, so that a change of
    // case alone is kept too.
    if (oldName != newName && ini_.ValueExists(tabs_, oldName)) {
        const std::string position = ini_.ReadString(tabs_, oldName, "");
        // The delete has to come before the write: from "repo" to "Repo" both names match the same
        // key, and the other order would remove the position just written.
        ini_.DeleteKey(tabs_, oldName);
        ini_.WriteString(tabs_, newName, position);
    }
    // The same sheet (names match regardless of case) keeps its section:
    // copying it onto itself and erasing the old one would empty it.
    if (IniNamesEqual(oldName, newName)) return true;
    const std::string from = SheetSection(oldName), to = SheetSection(newName);
    // The ids are added to whatever the new name's section already holds, so renaming onto an
    // existing sheet merges the two.
    if (ini_.SectionExists(from))
        for (const auto& id : ini_.ReadSection(from)) ini_.WriteInteger(to, id, 1);
    ini_.EraseSection(from);
    return true;
}

void TSettings::RemoveTab(const std::string& name) {
    TIniFile::Batch batch(ini_);
    // The instruments go together with the position; left behind, they would turn up in a later
    // sheet of the same name.
    ini_.EraseSection(SheetSection(name));
    ini_.DeleteKey(tabs_, name);
}

void TSettings::CleanTabPos() {
    TIniFile::Batch batch(ini_);
    // Removes only the positions. The sheets' own sections with their instruments stay, so SaveTab
    // can set the positions anew.
    for (const auto& name : ini_.ReadSection(tabs_)) ini_.DeleteKey(tabs_, name);
}

std::string TSettings::FindTabOfInstr(int32_t id) const {
    // The last sheet that lists it, while RemoveIDInstrInTab takes the first:
    // an instrument on two sheets is shown on the last and removed from the
    // first. Both are kept as the favourites window relies on them.
    const std::string key = std::to_string(id);
    // "0" is the answer when no sheet lists the instrument, and IsFavouriteInstr relies on it. The
    // loop runs to the end without a break, which is what makes the last match win.
    std::string found = "0";
    for (const auto& sheet : LoadTabs()) {
        const std::string section = SheetSection(sheet);
        if (ini_.SectionExists(section) && ini_.ValueExists(section, key)) found = sheet;
    }
    return found;
}

bool TSettings::SaveIDInstrInTab(const std::string& sheet, int32_t id) {
    if (IsReservedSheet(sheet)) return false;
    return ini_.WriteInteger(SheetSection(sheet), std::to_string(id), 1);
}

void TSettings::RemoveIDInstrInTab(int32_t id) {
    const std::string key = std::to_string(id);
    for (const auto& sheet : LoadTabs()) {
        const std::string section = SheetSection(sheet);
        // A key with the value 0 is passed over here, while FindTabOfInstr goes by the key's
        // presence alone.
        if (ini_.ReadInteger(section, key, 0) != 0) {
            ini_.DeleteKey(section, key);
            return;
        }
    }
}

// ---------------------------------------------------------------- export and import

bool TSettings::ExportFile(const std::string& to) {
    if (!host_ || !host_->LoggedIn()) return false;
    {
        // The block closes the batch before UpdateFile below, so the copy is made from a file that
        // has these changes.
        TIniFile::Batch batch(ini_);
        SaveUser();
        SaveSystem();
    }
    std::string bytes;
    // Each step runs only if the one before succeeded, so the target isn't touched unless the
    // settings file was updated and read whole.
    return ini_.UpdateFile() && ReadWholeFile(ini_.FileName(), bytes) && WriteFileAtomically(to, bytes);
}

// Replaces the file and what ini_ holds, but not the variables already loaded: the options in
// memory keep their values, hence the restart that SettingsImportedText asks for.
bool TSettings::ImportFile(const std::string& from) {
    std::string bytes;
    // The source is read completely before anything is written, so an unreadable one leaves the
    // current settings file as it was.
    if (!ReadWholeFile(from, bytes) || !WriteFileAtomically(ini_.FileName(), bytes)) return false;
    // Whatever is written before the program ends (the system log's counter)
    // goes into the imported file, not over it.
    ini_.Reload();
    return true;
}
