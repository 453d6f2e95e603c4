#pragma once
// The printed summaries and exchange certificates of one sector:
//  - TSvodMForm, the money summary: per instrument with deals of the kind,
//    each firm's quantities and money sold and bought, with totals;
//  - TSvodDForm, the deal summary: every concluded deal of the kind with
//    both its sides, with totals;
//  - TSvidTForm, a firm's certificate of trade deals: its deals instrument
//    by instrument, the money over all instruments, then per trade account
//    the quantities bought and sold of each instrument;
//  - TSvidDForm, a firm's certificate of direct deals, with the partner and
//    the settlement of each deal.
// Init takes what the report covers; Build walks the terminal's lists as
// they stand and gives the report whole, its bands in print order. Init
// also switches the language to Russian (instrument names and the like):
// it stays so until the after-print event of the report's restoring band
// puts the setting Init found back (the preview runs it, see
// TPrintedReport::afterPrint).
#include <cstdint>
#include <string>

#include "documents/model/PrintedReport.h"

class TItem;
class TSector;

namespace summaries {

//! The registration number of the money summary: characters 5 to 7 of a
//! long code of exactly 13 characters, else empty. Characters are letters
//! of the UTF-8 text, not its bytes: Cyrillic codes count as Latin ones.
std::string RegNumber(const std::string& longCode);
//! The certificate number: the whole long code up to 4 characters, else
//! its characters 5 to 7 (fewer when it ends earlier), counted as above.
std::string CertificateNumber(const std::string& longCode);

//! What every summary and certificate does with the language setting.
class TRussianReport {
public:
    //! The restoring after-print event: the language setting as the last
    //! Init found it.
    void AfterPrint() const;

protected:
    //! Keeps the language setting and sets Russian (from Init).
    void HoldRussian();
    //! Names the band whose after-print event restores the language and
    //! hands the report that event.
    void RestoreAfter(printed::TPrintedReport& report, const char* band) const;

private:
    int savedLang_ = 0;
};

//! A report of one sector and one deal kind (0 trade deals, 1 direct).
class TSectorReport : public TRussianReport {
public:
    //! Raises "NULL ASector in <form>::Init()" without a sector, before it
    //! changes anything; then holds the language Russian.
    void Init(const TSector* sector, int kind);

protected:
    explicit TSectorReport(const char* form) : form_(form) {}
    const char* form_;
    std::uint32_t sector_ = 0;
    int kind_ = 0;
};

//! A report of one firm's deals in one sector.
class TFirmReport : public TRussianReport {
public:
    //! Raises "NULL AFirm in <form>::Init()" without a firm, then "NULL
    //! ASector in <form>::Init()" without a sector; then holds the language
    //! Russian.
    void Init(const TItem* firm, const TSector* sector);

protected:
    explicit TFirmReport(const char* form) : form_(form) {}
    const char* form_;
    std::uint32_t firm_ = 0, sector_ = 0;
};

class TSvodMForm final : public TSectorReport {
public:
    TSvodMForm() : TSectorReport("TSvodMForm") {}
    printed::TPrintedReport Build() const;
};

class TSvodDForm final : public TSectorReport {
public:
    TSvodDForm() : TSectorReport("TSvodDForm") {}
    printed::TPrintedReport Build() const;
};

class TSvidTForm final : public TFirmReport {
public:
    TSvidTForm() : TFirmReport("TSvidTForm") {}
    printed::TPrintedReport Build() const;
};

class TSvidDForm final : public TFirmReport {
public:
    TSvidDForm() : TFirmReport("TSvidDForm") {}
    printed::TPrintedReport Build() const;
};

}  // namespace summaries
