#pragma once
// The settings store: every persistent setting of the program lives in
// "ZARQ.ini" in the data folder. Typed variables bind ini keys to program
// variables with defaults; the store keeps the system list (section
// "System") and the user list (the section named by the user's nick), and
// per user the desktop (window placements and the windows that were open),
// the selected and favourite instruments and the sheets of the favourites
// window. Every public operation leaves the file written on disk.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "net/SslClient.h"
#include "security/model/TokenSettings.h"
#include "shell/IniFile.h"

// ---------------------------------------------------------------- variables

//! An ini key bound to a program variable.
class TVar {
public:
    TVar(TIniFile& ini, std::string key) : Ini(ini), Key(std::move(key)) {}
    virtual ~TVar() = default;
    TVar(const TVar&) = delete;
    TVar& operator=(const TVar&) = delete;
    //! Writes the variable under the key in the section.
    virtual void Save(const std::string& section) = 0;
    //! Sets the variable from the key in the section, the default when absent.
    virtual void Load(const std::string& section) = 0;

    TIniFile& Ini;
    const std::string Key;
};

class TIntVar : public TVar {
public:
    TIntVar(TIniFile& ini, std::string key, int32_t* var, int32_t def)
        : TVar(ini, std::move(key)), var_(var), def_(def) {}
    void Save(const std::string& section) override;
    //! A text that is not a number gives the default.
    void Load(const std::string& section) override;

private:
    int32_t* var_;
    int32_t def_;
};

class TBoolVar : public TVar {
public:
    TBoolVar(TIniFile& ini, std::string key, bool* var, bool def)
        : TVar(ini, std::move(key)), bool_(var), def_(def) {}
    //! For the program's flags kept as int (1 or 0), such as LangRus.
    TBoolVar(TIniFile& ini, std::string key, int* var, bool def)
        : TVar(ini, std::move(key)), int_(var), def_(def) {}
    void Save(const std::string& section) override;
    void Load(const std::string& section) override;

private:
    bool* bool_ = nullptr;
    int* int_ = nullptr;
    bool def_;
};

class TStringVar : public TVar {
public:
    TStringVar(TIniFile& ini, std::string key, std::string* var, std::string def)
        : TVar(ini, std::move(key)), var_(var), def_(std::move(def)) {}
    void Save(const std::string& section) override;
    void Load(const std::string& section) override;

private:
    std::string* var_;
    std::string def_;
};

//! An owning list of variables, saved and loaded in list order.
class TVarList {
public:
    virtual ~TVarList() = default;
    TVar& Add(std::unique_ptr<TVar> var);
    void Clear() { vars_.clear(); }
    int Count() const { return static_cast<int>(vars_.size()); }
    TVar& operator[](int i) const { return *vars_[size_t(i)]; }
    virtual void Save(const std::string& section);
    virtual void Load(const std::string& section);

private:
    std::vector<std::unique_ptr<TVar>> vars_;
};

// ---------------------------------------------------------------- the main window's settings

//! The order dialog's place that says none is kept yet.
constexpr int32_t NoOrdDlgPlace = 10000;

//! The values the main window binds to the settings keys (the key names).
//! LangRus, KeysStore and DISK_DIR are the program-wide ones of core/Str.h.
struct MainFormSettings {
    // Section System.
    std::string Host, Port, User, InfoPath;
    bool AutoReconnect = true, WaitFirstUpd = true, USBPasswdTheSame = true, SSLSession = true;
    int32_t nhost = 0;
    bool AutoMode = true, UseProxy = false;
    std::string SocksHost, SocksPort;
    bool UseAuth = false;
    std::string ProxyLogin, ProxyPass;
    //! The PKCS#11 module of the USB token.
    std::string TokenModule;
    //! The token maker's factory administrator password (none by default).
    std::string TokenAdminPassword;
    //! The TLS session's cipher list, protocol range and the name the
    //! server's certificate must carry (keys SSLCipherList, SSLMinProtocol,
    //! SSLMaxProtocol, SSLServerName; an empty name: the host).
    SslSettings Ssl;
    //! The trading department's telephone numbers for the staff's notice
    //! that asks a member to call (key TradingPhones; none by default).
    std::string TradingPhones;
    // Section <user>.
    bool SaveOptions = true, ShowMsgs = true;
    //! 3 s until a user's own value (default 5) is loaded.
    int32_t UpdateTime = 3;
    bool ShowBest = true, ConfOrd = true;
    int32_t SndReset = 0;
    bool Snd1 = true, Snd2 = true, Snd3 = true, Snd4 = true, Snd5 = true, Snd6 = true, Snd7 = true, Snd8 = true;
    std::string SndFile1, SndFile2, SndFile3, SndFile4, SndFile5, SndFile6, SndFile7, SndFile8;
    bool TranMsg = false, Depozit = false, ColorsGrig = false, MO = false, ORD = false;
    //! The order dialog's top left corner where the user left it.
    int32_t OrdDlgTop = NoOrdDlgPlace, OrdDlgLeft = NoOrdDlgPlace;
    // Not keys: the server addresses the automatic reconnection cycles over
    // (the built-in ones), and the refresh interval the command line gave
    // (0: none).
    std::vector<std::string> HostList;
    int32_t CmdInterval = 0;
};

//! The token's settings among the options (read at each use).
inline TTokenSettings TokenSettingsOf(const MainFormSettings& options) {
    return {options.TokenModule, options.TokenAdminPassword, options.USBPasswdTheSame};
}

//! The default sound files of events 1 to 8, relative to the sound base.
extern const char* const DefaultSoundFiles[8];
//! The folder the default sound files lie below (ending in "/"): the
//! program's own folder once start-up has set it, the working folder before.
std::string SoundBase();
void SetSoundBase(std::string folder);

// ---------------------------------------------------------------- window placement

//! The placement of a window, laid out as the 44-byte Windows
//! WINDOWPLACEMENT that older settings files hold as 88 hex digits.
struct WindowPlacement {
    struct Point {
        int32_t x = 0, y = 0;
        bool operator==(const Point&) const = default;
    };
    struct Rect {
        int32_t left = 0, top = 0, right = 0, bottom = 0;
        bool operator==(const Rect&) const = default;
    };
    int32_t length = 44;
    int32_t flags = 0;
    int32_t showCmd = 0;
    Point ptMinPosition, ptMaxPosition;
    Rect rcNormalPosition;
    bool operator==(const WindowPlacement&) const = default;
};

//! 88 upper-case hex digits of the 44 bytes (little-endian fields).
std::string PlacementToHex(const WindowPlacement& placement);
//! Either case; false (no placement) for a text of another length, a
//! non-hex digit or a length field other than 44.
bool PlacementFromHex(std::string_view hex, WindowPlacement& placement);

// ---------------------------------------------------------------- what the store asks of the shell

//! A grid window as the store sees it.
class ISettingsChild {
public:
    virtual ~ISettingsChild() = default;
    //! The group's key text, or the window type number as text.
    virtual std::string WindowKey() const = 0;
    virtual int WndType() const = 0;
    virtual WindowPlacement Placement() const = 0;
    virtual void SetPlacement(const WindowPlacement& placement) = 0;
    //! Saves the window's column layout into the settings.
    virtual void SaveLayout() = 0;
};

//! One instrument of the instruments' window list with its two marks.
struct InstrumentMarks {
    int32_t id = 0;
    bool active = false;
    bool favourite = false;
};

//! The session and the main window, as far as the store needs them.
class ISettingsHost {
public:
    virtual ~ISettingsHost() = default;
    //! Kind of the logged-in user, 0 while none.
    virtual int UserType() const = 0;
    virtual std::string LoginNick() const = 0;
    virtual bool LoggedIn() const = 0;
    //! The instruments with their marks; false when there is no instrument list.
    virtual bool Instruments(std::vector<InstrumentMarks>& list) const = 0;
    //! The open grid windows, the topmost first.
    virtual std::vector<ISettingsChild*> Children() const = 0;
    //! The user's saved desktop was brought back after the session's first
    //! load: until then the open windows are not the desktop to keep.
    virtual bool DesktopRestored() const = 0;
    //! Opens (or shows) the grid window of a window type without a group.
    virtual void ShowChild(int wndType) = 0;
    //! Opens the transit window when the desktop is the bare first one.
    virtual void ShowTransitIfNeed() = 0;
};

// ---------------------------------------------------------------- the store

//! The texts of settings export and import.
extern const char* const SettingsFileExt;     // "zarq"
extern const char* const SettingsFileFilter;  // "Registry files (*.zarq)|*.zarq"
extern const char* const SettingsImportedText;

class TSettings {
public:
    //! Opens the file (created empty when missing).
    explicit TSettings(std::string fileName = DefaultFileName());
    TSettings(const TSettings&) = delete;
    TSettings& operator=(const TSettings&) = delete;

    //! "ZARQ.ini" in the data folder.
    static std::string DefaultFileName();

    TIniFile& IniFile() { return ini_; }
    void SetHost(ISettingsHost* host) { host_ = host; }
    //! What the user is told when the file is there but could not be read
    //! (the defaults are used, the file is left alone); empty when it was read.
    std::string ReadProblem() const;

    TVarList SystemList;
    TVarList UserList;

    //! Binds the settings keys to the main window's values (and the
    //! program-wide LangRus, KeysStore, DISK_DIR) in key-table order, in
    //! place of any binding made before.
    void ConfigSetup(MainFormSettings& options);

    void LoadSystem();
    void SaveSystem();
    //! One variable in section "System".
    void LoadVar(TVar& var);
    void SaveVar(TVar& var);

    //! Switches to a user; the empty nick stands for the login nick.
    void SetUser(const std::string& nick);
    //! Saves the user list, the desktop, the selected and favourite instruments.
    void SaveUser();
    const std::string& CurrentUser() const { return user_; }
    //! The keys of the windows that were open when the user last left.
    std::vector<std::string> DesktopWindowList;

    // The current user's sections.
    const std::string& UserSection() const { return user_; }
    const std::string& DesktopSection() const { return desktop_; }
    const std::string& DesktopViewSection() const { return desktopView_; }
    const std::string& SelectedSection() const { return selected_; }
    const std::string& FavouritesSection() const { return favourites_; }
    const std::string& TabsSection() const { return tabs_; }
    std::string SheetSection(std::string_view sheet) const;

    // Window placement.
    void SaveChild(ISettingsChild& window);
    //! True when a stored placement was applied; false leaves the window to
    //! the default tiling of the main window.
    bool LoadChild(ISettingsChild& window);
    void SavePlacement(ISettingsChild& window, const std::string& key);
    bool LoadPlacement(ISettingsChild& window, const std::string& key);
    bool IsDesktopWindow(const std::string& key) const;
    void SaveAllChildren();

    // Selected and favourite instruments.
    void SaveSelected();
    void EraseSelected();
    bool InstrSelected(int32_t id) const;
    void SaveFavourites();
    void SaveFavouriteInstr(int32_t id, bool on);
    //! A favourite mark on no sheet is removed and gives false.
    bool IsFavouriteInstr(int32_t id);

    // User sheets of the favourites window.
    //! The sheet names in the order of their stored positions.
    std::vector<std::string> LoadTabs() const;
    //! False for a name that would share a section with the user's own ones.
    bool SaveTab(const std::string& name, int32_t position);
    bool RenameTab(const std::string& oldName, const std::string& newName);
    void RemoveTab(const std::string& name);
    void CleanTabPos();
    //! The last sheet that lists the instrument, "0" when none.
    std::string FindTabOfInstr(int32_t id) const;
    bool SaveIDInstrInTab(const std::string& sheet, int32_t id);
    //! Removes the instrument from the first sheet that lists it.
    void RemoveIDInstrInTab(int32_t id);

    //! Saves everything and copies the file to `to`; nothing while nobody
    //! is logged in. False when nothing was copied.
    bool ExportFile(const std::string& to);
    //! Copies `from` over the settings file and reads it again. False when
    //! the file was not replaced.
    bool ImportFile(const std::string& from);

private:
    int UserKind() const;
    std::string LoginNick() const;
    bool IsReservedSheet(std::string_view sheet) const;
    //! Rewrites a section with the ids of the instruments that carry a mark.
    void SaveMarks(const std::string& section, bool InstrumentMarks::*mark);
    void BuildSections();

    TIniFile ini_;
    ISettingsHost* host_ = nullptr;
    MainFormSettings* options_ = nullptr;
    std::string user_;
    std::string desktop_, desktopView_, selected_, favourites_, tabs_;
    bool newUser_ = false;
};

//! Orders sheet names (file order) by their stored positions: a stable sort
//! on the position, where a position outside 0..n-1 or already taken by an
//! earlier sheet sorts after the valid ones, in file order.
std::vector<std::string> OrderTabs(const std::vector<std::pair<std::string, int32_t>>& sheets);
