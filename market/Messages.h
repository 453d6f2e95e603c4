#pragma once
// Text messages: the server's notices (from "system") and the messages users
// send to a user, to a firm or to everybody. The server replicates them in
// root group 6. A sent message is the item through which the terminal sends
// one (a create request); a received message is one delivered to this user,
// read in the message dialog and marked read.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/Item.h"

class TMesg : public TItem {
public:
    //! The number of text pieces and the characters the terminal puts in one.
    static constexpr int Pieces = 8;
    static constexpr std::size_t PieceChars = 200;
    using TItem::TItem;

    TWndType WndType() const override { return wtMessages; }
    bool BelongsTo(std::uint32_t gid) const override { return gid == 6; }
    void DefineOptions() override;
    //! Newest first, whatever the column: by number, never equal.
    int Compare(const TItem& other, int colCode) const override;
    //! The time of the message (packed); none for a sent one.
    virtual std::int32_t Time() const { return 0; }
    //! The pieces joined without separators.
    std::string GetText() const;

    //! The field "Type": 0 one user, 1 a firm, 2 all users (the name
    //! Type is the classes' object type code).
    char MsgType = 0;
    //! Urgent.
    char Modal = 0;
    //! Shown in red.
    char Critical = 0;
    std::string Text, Text1, Text2, Text3, Text4, Text5, Text6, Text7;
    //! Piece i (0 to 7) of the text.
    const std::string& Piece(int i) const;
    //! 2 plays no sound; 3 a depository notice.
    char Type1 = 0;
};

//! A message as the terminal sends it.
struct TOutMessage {
    //! 0 one user, 1 a firm, 2 all users.
    int type = 0;
    bool modal = false;
    bool critical = false;
    bool certain = false;
    //! A user's or a firm's nick; none for all users.
    std::string nick;
    //! At most eight pieces' worth; the rest is not sent.
    std::string text;
};

class TSentMsg final : public TMesg {
public:
    static constexpr std::uint16_t Type = 39;
    using TMesg::TMesg;

    std::uint16_t ObjType() const override { return Type; }
    void DefineOptions() override;

    //! Sends a message through the prototype and the dialog's controls: the
    //! text in pieces, subtype 0. False when nothing went out (no session).
    static bool Send(const TOutMessage& message);

    //! The addressee: a user's or a firm's nick; empty for all users.
    std::string NickName;
    char Certain = 0;
};

class TRcvdMsg final : public TMesg {
public:
    static constexpr std::uint16_t Type = 40;
    //! The sender of the server's own notices.
    static constexpr const char* System = "system";
    //! In a notice of the server, the text that asks the program to end.
    static constexpr const char* RestartMarker = "Текущая сессия: TCP";
    using TMesg::TMesg;

    std::uint16_t ObjType() const override { return Type; }
    void DefineOptions() override;
    //! Time, sender, kind of addressee, first piece.
    void DefineColumns() override;
    //! Unread.
    bool IsActive() const override { return Status == 0; }
    //! Red when critical.
    std::uint32_t RowColor() const override { return Critical ? 0xFF : 0; }
    //! Own messages arrive read; an unread restart notice of the server is
    //! shown once the letter is done.
    void ReadFrom(ILetterFields& letter, int mode) override;
    //! The server's notice into the log, and the sound of a new message.
    void Arrived() override;
    void DefaultAction() override { Properties(); }
    std::optional<std::string> DefaultActionCaption() const override;
    //! 1 reply (not for a message to all), 2 "Refresh": unread again (read messages).
    std::optional<std::string> ActName(int n) const override;
    void DoAction(int n) override;
    //! Shows the message, or queues it behind the one shown.
    void Properties() override;
    bool Offers(TItemEntry entry, int n = 0) const override;
    std::int32_t Time() const override { return RcvdTime; }

    //! An unread notice of the server that asks the program to end.
    bool RestartNotice() const;
    //! Asks the server to mark the message read (1) or unread (0).
    void SendStatus(int status);

    //! The sender.
    std::string NickName;
    std::int32_t RcvdLong = 0;
    //! 0 unread, 1 read.
    char Status = 0;
    std::int32_t RcvdTime = 0;
};

//! The protocol-log record of a server notice: "Msg from the server
//! (hh:mm:ss):" and each line of the first piece after a blank. (The log
//! writes control characters as blanks, so a text cannot forge a record.)
std::string ServerNoticeRecord(const TRcvdMsg& message);
//! The text the message strip scrolls: the lines joined without a
//! separator.
std::string OneLine(const std::string& text);
//! The message text cut into the pieces the terminal sends (at most 200
//! characters each, a character never split); empty pieces past the text.
std::vector<std::string> MessagePieces(const std::string& text);

//! The message classes.
void RegisterMessageClasses();
