#pragma once
// What the firm dialog's tests run in (and those of other dialogs over
// firms and organisations): the firm and organisation classes registered
// (and the test's own), their fields bound to the dialogs installed when it
// is made, a session with its root groups, an operator logged in, and
// organisations and firms put straight into their groups. Made in a test's
// SetUp, after the dialogs, and dropped in its TearDown.
#include <cstdint>
#include <memory>
#include <string>

#include "core/ItemGroup.h"
#include "core/ItemReg.h"
#include "core/ScalarOptions.h"
#include "core/Session.h"
#include "core/SessionContext.h"
#include "core/Str.h"
#include "core/UserKind.h"
#include "core/WndInfo.h"
#include "market/Firms.h"
#include "market/MarketClasses.h"
#include "market/Organs.h"
#include "platform/Clock.h"
#include "tests/admin/FormScript.h"
#include "tests/support/QuietRefreshLink.h"
#include "tests/support/SessionState.h"

namespace formscript {

class FirmSession {
public:
    //! `more` registers the classes of the test's own items besides.
    explicit FirmSession(TItemClassUnit more = nullptr) {
        LangRus = 0;
        StatusLong.fill(0);
        const TItemClassUnit units[] = {RegisterFirmClasses, RegisterOrganClasses, more ? more : +[] {}};
        RegisterItemClasses(units, {});
        TItemReg::DefineAllOptions();
        session_ = std::make_unique<TSession>(link_, clock_);
        session_->RootGroups.CreateStandard();
        previous_ = InstallPart(&TSessionParts::Session, session_.get());
        testenv::SetUserType(utOperator);
    }
    ~FirmSession() {
        session_->RootGroups.Clear();
        ClearGroupPaths();
        InstallPart(&TSessionParts::Session, previous_);
        session_.reset();
        FreeWndInfoTable();
        TItemReg::ReleaseAll();
        StatusLong.fill(0);
        testenv::SetUserType(utNone);
        LangRus = 1;
    }
    FirmSession(const FirmSession&) = delete;
    FirmSession& operator=(const FirmSession&) = delete;

    //! A broker of the firm is logged in instead.
    void Broker(std::uint32_t firm) {
        testenv::SetUserType(utBroker);
        session_->State.UserFirmId = firm;
    }
    static TOrgan* Organ(std::uint32_t id, const std::string& name, char internet = 0, std::int32_t brokerFirm = 0) {
        auto* o = Add<TOrgan>(*FindGroup(3), id);
        o->OrganName = name;
        o->Internet = internet;
        o->BrokerFirmId = brokerFirm;
        return o;
    }
    //! A firm whose registration code is "F-" and its nick.
    static TFirm* Firm(std::uint32_t id, const std::string& nick, std::uint32_t organ, std::uint32_t clearing) {
        auto* f = Add<TFirm>(*FindGroup(4), id);
        f->NickName = nick;
        f->OrganId = organ;
        f->LongCode = "F-" + nick;
        f->ClearingFirmId = clearing;
        return f;
    }

private:
    testenv::QuietRefreshLink link_;
    FakeClock clock_;
    std::unique_ptr<TSession> session_;
    TSession* previous_ = nullptr;
};

}  // namespace formscript
