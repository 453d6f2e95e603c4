#pragma once
// Log messages: one record of the protocol log per trading action, server
// error answer or system message. A record is a short-lived object built on
// the caller's stack from typed fields; writing it puts one sentence
// "(!) User ... (...)" into the system log and one coded line into the
// protocol log, from which the viewer rebuilds the record and prints the
// same sentence again.
//
// Coded form: ":" and the kind, then ":" and each field's value in field-code
// order. Every value but the last field's (the free text) is one token, so a
// ":" or "%" inside one is written "%3A" or "%25" and read back; the free
// text is taken whole. Texts are cut to 1023 characters.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/DateTime.h"

//! Where coded records go: the protocol log.
class IProtocolLog {
public:
    virtual ~IProtocolLog() = default;
    //! Appends one record, coded as ":<kind>:<field>:...".
    virtual void AddRecord(const std::string& coded) = 0;
};

// Records are written to the program's protocol log
// (TProgramParts::ProtocolLog); the acting user of a record is the login nick
// of the session in force (none without one).

//! The longest human or coded text of a record, in characters.
constexpr std::size_t LogTextLimit = 1023;

//! The next token of a coded text: up to the next ":" or the end, at most
//! 1023 characters, the cursor moved past the ":".
std::string NextLogToken(std::string_view& cursor);

// ---------------------------------------------------------------- fields

class TLogField {
public:
    explicit TLogField(int code) : code_(code) {}
    virtual ~TLogField() = default;
    TLogField(const TLogField&) = delete;
    TLogField& operator=(const TLogField&) = delete;

    int Code() const { return code_; }
    //! Appends the field's human text.
    virtual void Text(std::string& out) const = 0;
    //! Appends ":" and the field's coded value.
    virtual void Coded(std::string& out) const = 0;
    //! Reads the field's value at the cursor and moves the cursor on.
    virtual void Parse(std::string_view& cursor) = 0;

    //! Links the field before the first field of the list whose code is not
    //! smaller than its own, keeping the list in code order.
    void InsertInto(TLogField*& head);
    //! Unlinks the field from the list.
    void RemoveFrom(TLogField*& head);
    TLogField* Next = nullptr;

private:
    int code_;
};

//! A text field: "<before><value><after>" on screen, one token coded.
class TStrLogField : public TLogField {
public:
    TStrLogField(int code, const char* before, const char* after) : TLogField(code), before_(before), after_(after) {}
    void SetText(std::string value) { value_ = std::move(value); }
    const std::string& Value() const { return value_; }
    void Text(std::string& out) const override;
    void Coded(std::string& out) const override;
    void Parse(std::string_view& cursor) override;

private:
    const char* before_;
    const char* after_;
    std::string value_;
};

struct TLFActingUser : TStrLogField {
    TLFActingUser() : TStrLogField(1, "User ", "") {}
};
struct TLFSerNum : TStrLogField {
    TLFSerNum() : TStrLogField(11, "sn: ", " - ") {}
};
struct TLFInstrument : TStrLogField {
    TLFInstrument() : TStrLogField(13, "", "") {}
};
struct TLFAccount : TStrLogField {
    TLFAccount() : TStrLogField(14, ", '", "'") {}
};
struct TLFQuantity : TStrLogField {
    TLFQuantity() : TStrLogField(15, ", ", "") {}
};
struct TLFPrice : TStrLogField {
    TLFPrice() : TStrLogField(16, ", ", "") {}
};
struct TLFFirmWith : TStrLogField {
    TLFFirmWith() : TStrLogField(17, " with ", "") {}
};
struct TLFUserFrom : TStrLogField {
    TLFUserFrom() : TStrLogField(18, ", ", "") {}
};
struct TLFClosePrice : TStrLogField {
    TLFClosePrice() : TStrLogField(20, ", ", "") {}
};
struct TLFErrCode : TStrLogField {
    TLFErrCode() : TStrLogField(21, "", " (") {}
};

//! The action text of the record; nothing coded.
class TLFAction : public TLogField {
public:
    TLFAction() : TLogField(2) {}
    void SetAction(const char* action) { action_ = action; }
    void Text(std::string& out) const override { out += action_; }
    void Coded(std::string&) const override {}
    void Parse(std::string_view&) override {}

private:
    const char* action_ = "";
};

//! 0 buy, any other value sell; coded as a signed decimal.
class TLFDirection : public TLogField {
public:
    TLFDirection() : TLogField(12) {}
    void Set(int8_t direction) { direction_ = direction; }
    int8_t Value() const { return direction_; }
    void Text(std::string& out) const override { out += direction_ == 0 ? "buy " : "sell "; }
    void Coded(std::string& out) const override;
    void Parse(std::string_view& cursor) override;

private:
    int8_t direction_ = 0;
};

//! " till dd/mm/yyyy"; coded "ddmmyy".
class TLFCloseDate : public TLogField {
public:
    TLFCloseDate() : TLogField(19) {}
    void Set(TDate1 date) { date_ = date; }
    TDate1 Value() const { return date_; }
    void Text(std::string& out) const override;
    void Coded(std::string& out) const override;
    //! A token of six digits gives day, month and year; anything else no date.
    void Parse(std::string_view& cursor) override;

private:
    TDate1 date_;
};

//! The free text: always the last field; takes the rest of a coded line.
class TLFAllText : public TLogField {
public:
    TLFAllText() : TLogField(100) {}
    void SetText(std::string value);
    const std::string& Value() const { return value_; }
    void Text(std::string& out) const override { out += value_; }
    void Coded(std::string& out) const override;
    void Parse(std::string_view& cursor) override;

private:
    std::string value_;
};

// ---------------------------------------------------------------- records

class TLogMsg {
public:
    TLogMsg();
    virtual ~TLogMsg() = default;
    TLogMsg(const TLogMsg&) = delete;
    TLogMsg& operator=(const TLogMsg&) = delete;

    //! The record kind, 1..21.
    virtual int Kind() const = 0;
    //! The sentence into the system log, then the coded record.
    virtual void Write();

    //! Every field's human text in list order, then ")".
    std::string Text() const;
    //! Every field's coded value in list order.
    std::string Coded() const;
    //! Every field reads its value in list order.
    void Parse(std::string_view coded);

    TLFActingUser ActingUser;
    TLFAction Action;

protected:
    void Link(TLogField& field) { field.InsertInto(head_); }
    void Unlink(TLogField& field) { field.RemoveFrom(head_); }
    void WriteRecord() const;

private:
    TLogField* head_ = nullptr;
};

class TActionLogMsg : public TLogMsg {
public:
    TActionLogMsg();
    //! The logged-in user as the acting user, and the three fields.
    void Set(int8_t direction, const std::string& instrument, const std::string& quantity);
    TLFDirection Direction;
    TLFInstrument Instrument;
    TLFQuantity Quantity;
};

class TOrderLogMsg : public TActionLogMsg {};

class TCrtTrdOrdLogMsg : public TOrderLogMsg {
public:
    TCrtTrdOrdLogMsg();
    int Kind() const override { return 1; }
    void Set(int8_t direction, const std::string& instrument, const std::string& quantity, const std::string& account);
    TLFAccount Account;
};

class TCrtLimOrdLogMsg : public TCrtTrdOrdLogMsg {
public:
    TCrtLimOrdLogMsg();
    int Kind() const override { return 2; }
    void Set(int8_t direction, const std::string& instrument, const std::string& quantity, const std::string& account,
             const std::string& price);
    TLFPrice Price;
};

class TRmvLimOrdLogMsg : public TCrtLimOrdLogMsg {
public:
    TRmvLimOrdLogMsg();
    int Kind() const override { return 3; }
    void Set(int8_t direction, const std::string& instrument, const std::string& quantity, const std::string& account,
             const std::string& price, const std::string& serNum);
    TLFSerNum SerNum;
};

class TCrtDirOrdLogMsg : public TCrtLimOrdLogMsg {
public:
    TCrtDirOrdLogMsg();
    int Kind() const override { return 4; }
    void Set(int8_t direction, const std::string& instrument, const std::string& quantity, const std::string& account,
             const std::string& price, const std::string& firmWith);
    TLFFirmWith FirmWith;
};

class TRmvDirOrdLogMsg : public TCrtDirOrdLogMsg {
public:
    TRmvDirOrdLogMsg();
    int Kind() const override { return 5; }
    void Set(int8_t direction, const std::string& instrument, const std::string& quantity, const std::string& account,
             const std::string& price, const std::string& firmWith, const std::string& serNum,
             const std::string& userFrom);
    TLFSerNum SerNum;
    TLFUserFrom UserFrom;
};

class TAcptDirOrdLogMsg : public TRmvDirOrdLogMsg {
public:
    TAcptDirOrdLogMsg();
    int Kind() const override { return 6; }
};

class TDclnDirOrdLogMsg : public TAcptDirOrdLogMsg {
public:
    TDclnDirOrdLogMsg();
    int Kind() const override { return 7; }
    //! As the removal's, with no account.
    void Set(int8_t direction, const std::string& instrument, const std::string& quantity, const std::string& price,
             const std::string& firmWith, const std::string& serNum, const std::string& userFrom);
};

class TCrtRepOrdLogMsg : public TCrtDirOrdLogMsg {
public:
    TCrtRepOrdLogMsg();
    int Kind() const override { return 8; }
    void Set(int8_t direction, const std::string& instrument, const std::string& quantity, const std::string& account,
             const std::string& price, const std::string& firmWith, TDate1 closeDate, const std::string& closePrice);
    TLFCloseDate CloseDate;
    TLFClosePrice ClosePrice;
};

class TRmvRepOrdLogMsg : public TCrtRepOrdLogMsg {
public:
    TRmvRepOrdLogMsg();
    int Kind() const override { return 9; }
    void Set(int8_t direction, const std::string& instrument, const std::string& quantity, const std::string& account,
             const std::string& price, const std::string& firmWith, TDate1 closeDate, const std::string& closePrice,
             const std::string& serNum, const std::string& userFrom);
    TLFSerNum SerNum;
    TLFUserFrom UserFrom;
};

class TAcptRepOrdLogMsg : public TRmvRepOrdLogMsg {
public:
    TAcptRepOrdLogMsg();
    int Kind() const override { return 10; }
};

class TDclnRepOrdLogMsg : public TAcptRepOrdLogMsg {
public:
    TDclnRepOrdLogMsg();
    int Kind() const override { return 11; }
    //! As the removal's, with no account.
    void Set(int8_t direction, const std::string& instrument, const std::string& quantity, const std::string& price,
             const std::string& firmWith, TDate1 closeDate, const std::string& closePrice, const std::string& serNum,
             const std::string& userFrom);
};

class TTrdDealLogMsg : public TActionLogMsg {
public:
    TTrdDealLogMsg();
    void Set(int8_t direction, const std::string& instrument, const std::string& quantity, const std::string& account,
             const std::string& price, const std::string& serNum);
    TLFSerNum SerNum;
    TLFAccount Account;
    TLFPrice Price;
};

class TCnfTrdDealLogMsg : public TTrdDealLogMsg {
public:
    TCnfTrdDealLogMsg();
    int Kind() const override { return 12; }
};

class TRjtTrdDealLogMsg : public TTrdDealLogMsg {
public:
    TRjtTrdDealLogMsg();
    int Kind() const override { return 13; }
};

class TDirDealLogMsg : public TTrdDealLogMsg {
public:
    TDirDealLogMsg();
    void Set(int8_t direction, const std::string& instrument, const std::string& quantity, const std::string& account,
             const std::string& price, const std::string& serNum, const std::string& firmWith,
             const std::string& userFrom);
    TLFFirmWith FirmWith;
    TLFUserFrom UserFrom;
};

class TCnfDirDealLogMsg : public TDirDealLogMsg {
public:
    TCnfDirDealLogMsg();
    int Kind() const override { return 14; }
};

class TRjtDirDealLogMsg : public TDirDealLogMsg {
public:
    TRjtDirDealLogMsg();
    int Kind() const override { return 15; }
};

class TRepDealLogMsg : public TDirDealLogMsg {
public:
    TRepDealLogMsg();
    void Set(int8_t direction, const std::string& instrument, const std::string& quantity, const std::string& account,
             const std::string& price, const std::string& serNum, const std::string& firmWith,
             const std::string& userFrom, TDate1 closeDate, const std::string& closePrice);
    TLFCloseDate CloseDate;
    TLFClosePrice ClosePrice;
};

class TCnfRepDealLogMsg : public TRepDealLogMsg {
public:
    TCnfRepDealLogMsg();
    int Kind() const override { return 16; }
};

class TRjtRepDealLogMsg : public TRepDealLogMsg {
public:
    TRjtRepDealLogMsg();
    int Kind() const override { return 17; }
};

class TRepInfoLogMsg : public TActionLogMsg {
public:
    TRepInfoLogMsg();
    void Set(int8_t direction, const std::string& instrument, const std::string& quantity, const std::string& account,
             const std::string& price, const std::string& firmWith, TDate1 closeDate, const std::string& closePrice);
    TLFAccount Account;
    TLFPrice Price;
    TLFFirmWith FirmWith;
    TLFCloseDate CloseDate;
    TLFClosePrice ClosePrice;
};

class TExecRepInfoLogMsg : public TRepInfoLogMsg {
public:
    TExecRepInfoLogMsg();
    int Kind() const override { return 18; }
};

class TDenyRepInfoLogMsg : public TRepInfoLogMsg {
public:
    TDenyRepInfoLogMsg();
    int Kind() const override { return 19; }
};

class TErrLogMsg : public TLogMsg {
public:
    TErrLogMsg();
    int Kind() const override { return 20; }
    //! The protocol record only: the error box has logged the text already.
    void Write() override;
    void Set(int code, const std::string& text);
    TLFErrCode ErrCode;
    TLFAllText AllText;
};

class TSysLogMsg : public TLogMsg {
public:
    TSysLogMsg();
    int Kind() const override { return 21; }
    void Set(const std::string& text);
    TLFAllText AllText;
};

//! A new record of kind 1..21, nullptr for any other kind.
std::unique_ptr<TLogMsg> NewLogMsg(int kind);
//! Rebuilds a record from a coded line without its leading ":"; nullptr
//! when the kind before the first ":" is not 1..21.
std::unique_ptr<TLogMsg> ParseLogLine(std::string_view coded);
