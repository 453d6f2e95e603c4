#pragma once
// The exchange's rules for transit orders beyond storing them: the verdict
// on a new transit order's signature, and the link between a transit order
// and the order its broker submits it as.
#include <cstdint>
#include <string>

#include "sim/engine/Catalogue.h"
#include "sim/engine/Store.h"

namespace sim {

//! The verdicts the server writes into a transit order's SignResult.
inline constexpr const char* kSignValid = "Подпись верна";
inline constexpr const char* kSignInvalid = "Подпись неверна";
inline constexpr const char* kSignMissing = "Нет подписи";
inline constexpr const char* kSignUnchecked = "Не проверена";

//! The text a transit order's sender signs: ten values, each followed by "=".
std::string TransitSignText(const TypeDef& t, const Values& transit);

//! The verdict on the signature a new transit order carries, sent by the
//! user of that nick: none carried, made by someone else, or checked with
//! the certificate (PEM) of the sender; unchecked when there is none.
std::string SignVerdict(const TypeDef& t, const Values& transit, const std::string& senderNick,
                        const std::string& certificatePem);

//! The certificate (PEM) of a user in the server's key folder; empty when
//! there is none.
std::string UserCertificate(const std::string& folder, const std::string& nick);

//! The transit order of that id when the requester may submit it: it waits
//! for its broker or was rejected by the system (states 0 and 4), and is
//! addressed to the requester's firm (the staff submit any); none otherwise.
Object* SubmittableTransit(Store& store, std::int64_t id, std::uint32_t firm, bool staff);

}  // namespace sim
