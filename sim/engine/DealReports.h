#pragma once
// The signed deal reports the exchange hands out (file operation 5): the
// requested deals of the asking member, fifteen lines a deal in DOS-866
// with CR LF, then the exchange's signature footer made with the trading
// server's key ("ts.key.pem" of the keys folder) under the nick "Zarq".
// A report of repo deals is not simulated. Its own OpenSSL code, none of
// the terminal's.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "sim/engine/Membership.h"
#include "sim/engine/Store.h"
#include "sim/engine/Wire.h"

namespace sim {

//! The text with the exchange's footer number 1 appended and signed: the
//! digest SHA-1 || MD5 of everything up to the "User firm: " line, RSA
//! PKCS#1 type 1 without a DigestInfo, four lines of 64 hex digits. Raises
//! std::runtime_error when the key does not load or is not 1024-bit RSA.
std::string SignAsExchange(const std::string& keyFile, const std::string& text, const std::string& signTime);

//! The 36-byte chained digest of a file's bytes: 8192-byte blocks, each
//! digested (SHA-1 || MD5) with the previous digest after it; the last,
//! partial block keeps the bytes the block before left in its tail.
std::string ChainedDigest(const std::string& bytes);

//! The exchange's detached signature file 1 of a document: the footer of
//! an empty text, signed together with the document's chained digest.
std::string SignFileAsExchange(const std::string& keyFile, const std::string& document, const std::string& signTime);

//! The sign time of the server's packed time of day and date.
std::string ExchangeSignTime(std::pair<std::int32_t, std::int32_t> now);

//! The document lines of the deals (DOS-866, CR LF), without the footer.
std::string DealReportLines(const Store& store, const std::vector<const Object*>& deals);

//! The texts the documents share: an object's name (its "Name", else its
//! "NickName", else its number; "-" for none), a packed date "dd.mm.yyyy"
//! and time "hh:mm:ss", a deal state's status ("ОК", "ОжПод", "ОтСис"),
//! and a line in DOS-866 ended by CR LF.
std::string ReportName(const Store& store, std::uint32_t id);
std::string ReportDate(std::int64_t packed);
std::string ReportTime(std::int64_t packed);
std::string ReportStatus(std::int64_t state);
void ReportLine(std::string& document, const std::string& utf8);

//! The answer to a terminal's file operation 5 (the reader past the
//! sub-code): the signed document and its market and deal count; empty,
//! with `note` saying why, when nothing is answered.
//! `now` is the server's packed time of day and date, the sign time.
std::string DealReportAnswer(const Store& store, const Member& who, Reader& r, const std::string& keysFolder,
                             std::pair<std::int32_t, std::int32_t> now, std::string& note);

}  // namespace sim
