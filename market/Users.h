#pragma once
// Users: every person who may log in, as the server lets the terminal see
// them. Seven kinds share the fields of TUser and add a few of their own;
// they sort higher kinds first, are coloured by their connection state and
// carry the commands that exchange staff and brokers run on a user.
//
// Whoever keeps what was found of the logged-in user hears of every user
// that arrives, changes or leaves (IMarketHost::UsersChanged).
#include <cstdint>
#include <optional>
#include <string>

#include "core/CurrentUser.h"
#include "core/Item.h"
#include "core/UserKind.h"

//! Whether the logged-in user makes users at all, and gives a new one its
//! firm, organisation and name: exchange staff and administrators make
//! users of every kind, a broker internet traders and brokers; anyone else
//! has no kind to make.
bool MayMakeUsers();

class TUser : public TItem, public IUserFlags {
public:
    //! The id of the root group of users.
    static constexpr std::uint32_t UsersGid = 5;

    explicit TUser(TOpList* options);
    //! Sorted by nick.
    TUser(std::uint32_t objId, TItemGroup* group);
    ~TUser() override;

    //! The kind of user of the class.
    virtual TUserType Kind() const = 0;
    //! An internet trader of the same organisation as the firm; only internet
    //! traders answer true.
    virtual bool SameOrganAs(std::uint32_t firmId) const;
    //! The full name of traders, brokers, internet traders and confirming
    //! users; empty otherwise.
    virtual std::string PersonName() const;
    //! The firm of traders, brokers and internet traders; 0 otherwise.
    virtual std::uint32_t FirmId() const;

    bool DllFlag() const override { return Dll != 0; }
    bool AdminFlag() const override { return false; }
    bool MaklerFlag() const override { return false; }

    TWndType WndType() const override { return wtUsers; }
    bool BelongsTo(std::uint32_t gid) const override { return gid == UsersGid; }
    void DefineOptions() override;
    void DefineColumns() override;
    void ReadFrom(ILetterFields& letter, int mode) override;
    //! By the connection state.
    std::uint32_t RowColor() const override;
    //! Higher kinds first; one kind by the sort column (the nick).
    int Compare(const TItem& other, int colCode) const override;
    //! The firm item of FirmId, none without one.
    TItem* Firm() const override;
    //! The user dialog for a new user.
    void AddItem() override;
    void Properties() override;
    std::optional<std::string> ActName(int n) const override;
    void DoAction(int n) override;
    //! A new user only for those who make users (MayMakeUsers); the
    //! properties for anyone but an internet trader, who has its own only.
    bool Offers(TItemEntry entry, int n = 0) const override;

    std::uint32_t RightsGroupId = 0;
    TItemGroup* RightsGroup = nullptr;
    std::string NickName;
    std::uint32_t PwdDigestLo = 0;
    std::uint32_t PwdDigestHi = 0;
    std::uint32_t IPAddress = 0;
    //! 0 not connected; the letter of "DLR?" at this index.
    char UserState = 0;
    std::int32_t PwdDate = 0;
    char SSLOnly = 0;
    std::string SertSn;
    std::string PassStore;
    std::string Reserve2;
    char PwdActive = 0;
    std::int32_t QualDate = 0;
    //! The user may use the trade library.
    char Dll = 0;
    double Speed = 0;
    double ResponseTime = 0;
    char ChgLim = 0;
    std::int32_t RegTime = 0;
    std::int32_t RegDate = 0;
    std::string Author;
    std::int32_t AccessMask = 0;

private:
    //! Extends the validity of the password: PwdDate 27 days before the
    //! server date, sent through the user dialog's controls.
    void ExtendPassword();
};

class TRootUser final : public TUser {
public:
    static constexpr std::uint16_t Type = 5;
    using TUser::TUser;
    std::uint16_t ObjType() const override { return Type; }
    TUserType Kind() const override { return utRoot; }
};

class TOperUser final : public TUser {
public:
    static constexpr std::uint16_t Type = 6;
    using TUser::TUser;
    std::uint16_t ObjType() const override { return Type; }
    TUserType Kind() const override { return utOperator; }
    void DefineOptions() override;
    bool MaklerFlag() const override { return Makler != 0; }

    //! The operator acts as broker.
    char Makler = 0;
};

class TAdminUser final : public TUser {
public:
    static constexpr std::uint16_t Type = 10;
    using TUser::TUser;
    std::uint16_t ObjType() const override { return Type; }
    TUserType Kind() const override { return utAdmin; }
};

//! Users of a firm: traders, and the brokers and internet traders below.
class TTradUser : public TUser {
public:
    static constexpr std::uint16_t Type = 7;
    using TUser::TUser;
    std::uint16_t ObjType() const override { return Type; }
    TUserType Kind() const override { return utTrader; }
    std::string PersonName() const override { return UserName; }
    std::uint32_t FirmId() const override { return FirmNumber; }
    void DefineOptions() override;
    void DefineColumns() override;

    std::uint32_t FirmNumber = 0;
    std::string UserName;
};

class TBrokUser final : public TTradUser {
public:
    static constexpr std::uint16_t Type = 88;
    using TTradUser::TTradUser;
    std::uint16_t ObjType() const override { return Type; }
    TUserType Kind() const override { return utBroker; }
    void DefineOptions() override;
    bool AdminFlag() const override { return Admin != 0; }

    //! The broker administers its firm.
    char Admin = 0;
};

class TItradUser final : public TTradUser {
public:
    static constexpr std::uint16_t Type = 87;
    using TTradUser::TTradUser;
    std::uint16_t ObjType() const override { return Type; }
    TUserType Kind() const override { return utItrader; }
    //! Both firms are known and belong to the same organisation.
    bool SameOrganAs(std::uint32_t firmId) const override;
};

class TConfUser final : public TUser {
public:
    static constexpr std::uint16_t Type = 9;
    using TUser::TUser;
    std::uint16_t ObjType() const override { return Type; }
    TUserType Kind() const override { return utConfirming; }
    std::string PersonName() const override { return UserName; }
    void DefineOptions() override;
    void DefineColumns() override;

    std::uint32_t OrganId = 0;
    std::string UserName;
};
