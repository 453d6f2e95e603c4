/*
 * Runs one modal form both for showing received messages and for composing new ones. Open queues a
 * number and posts Drain, which hands the numbers one by one to Show; Compose uses the same form
 * and drains the queue afterwards. Both go through Run, where composing_ decides whether OK just
 * closes the form or leads through Refused and Send. While busy_ is set, newly opened numbers wait
 * in queue_. Messages are kept by number, because the letters read while the form is up can take
 * an item away.
 */
#include "admin/model/MsgDlgModel.h"

#include "core/Common.h"
#include "core/DateTime.h"
#include "core/FlagScope.h"
#include "core/Item.h"
#include "core/Session.h"
#include "core/SessionContext.h"
#include "core/Str.h"
#include "core/UserKind.h"
#include "market/MarketHost.h"
#include "market/Messages.h"
#include "platform/CodePage.h"

namespace {


std::string LoginNickNow(const TSessionContext& context) {
    const TSession* session = context.Session();
    return session ? session->State.LoginNick : std::string();
}

// Null also when the item found under the number is of another class, so callers test one pointer
// for both cases.
TRcvdMsg* FindMessage(std::uint32_t id) { return dynamic_cast<TRcvdMsg*>(FindItem(wtMessages, id)); }

// The notices the staff send often; blanks are where the operator types
// names and times.
std::string TemplateText(int n, const std::string& phones) {
    switch (n) {
    case 1: return "Пожалуйста, позвоните в Отдел организации торгов по телефонам: " + phones + ".";
    case 2:
        return "Вниманию членов биржи! По инструменту  с : до : будет снят преодолимый лимит отклонения цены от "
               "последней сделки на 30%.";
    case 3:
        return "Вниманию членов биржи! Доводим до Вашего сведения, что согласно правилам осуществления операций "
               "репо, Вам необходимо закрыть репо обязательства не позднее чем за 10 минут до окончания торгов. В "
               "случае срыва операции репо, будут налагаться штрафы. Согласно правилам, действия по закрытию репо "
               "маклером выполняться не будут.";
    case 4: return "Вниманию членов биржи категории";
    case 5: return "Вниманию членов биржи! В торговой системе биржи объявляется технический перерыв  с  до";
    default: return std::string();
    }
}

}  // namespace

// NextCodePoint moves pos past one whole character, so the loop counts characters and not bytes:
// "Да" with a line break is six bytes in UTF-8 but counts as 4.
std::size_t MessageChars(const std::string& text) {
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size(); ++count) NextCodePoint(text, pos);
    return count;
}

TMsgDlgModel::TMsgDlgModel(TSessionContext& context, IMsgDlgView& view, IMsgDlgHost& host)
    : context_(context), view_(view), host_(host) {}

// The kind counts only together with a preset nick; with an empty nick the form starts at 0, to a
// user, and the nick stays open for typing.
int TMsgDlgModel::Compose(const std::string& nick, int kind) {
    int result = 2;
    {
        const TFlagScope busy(busy_);
        composing_ = true;
        nickReadOnly_ = !nick.empty();
        TMsgDlgLook look;
        look.nick = nick;
        look.nickReadOnly = nickReadOnly_;
        look.kind = nickReadOnly_ ? kind : 0;
        look.allOffered = IsRootOrOper();
        look.staffMarks = IsRootOrOper();
        view_.Setup(look);
        view_.Focus(nickReadOnly_ ? "Text" : "NickName");
        result = Run();
    }
    // Runs after the block above has ended and released busy_; inside it Drain would return at
    // once and the waiting messages would stay queued.
    Drain();
    return result;
}

void TMsgDlgModel::Open(std::uint32_t id) {
    for (std::uint32_t queued : queue_)
        if (queued == id) return;
    queue_.push_back(id);
    // One posted Drain serves the whole queue: numbers 7, 8 and 7 opened in a row while idle leave
    // 7 and 8 waiting and one post. While the form is busy no post is needed, as the Drain loop or
    // the end of Compose picks the number up.
    if (busy_ || posted_) return;
    posted_ = true;
    host_.Post([this] {
        posted_ = false;
        Drain();
    });
}

void TMsgDlgModel::Drain() {
    // A posted call can arrive while the form is in use, for instance when Compose was started in
    // between; the queue then waits for the Drain that follows.
    if (busy_) return;
    while (!queue_.empty()) {
        const std::uint32_t id = queue_.front();
        // Taken off before it is shown, so the same number can be queued again while its message
        // is on the form.
        queue_.pop_front();
        Show(id);
    }
}

void TMsgDlgModel::Show(std::uint32_t id) {
    TRcvdMsg* message = FindMessage(id);
    if (!message) return;
    const TFlagScope busy(busy_);
    composing_ = false;
    // Stays 1 when the form is skipped, so that the status is sent at the end just as after an OK.
    int result = 1;
    // A depository notice counts as read unseen while they are not shown.
    if (message->Type1 != 3 || host_.Depozit()) {
        TMsgDlgLook look;
        look.showing = true;
        look.nick = message->NickName;
        look.nickReadOnly = true;
        look.kind = message->MsgType;
        look.allOffered = true;
        look.text = message->GetText();
        look.red = message->Critical != 0;
        look.time = TTime1(message->RcvdTime).Text();
        look.replyVisible = message->NickName != TRcvdMsg::System;
        view_.Setup(look);
        view_.Focus("OK");
        result = Run();
    }
    // The letters read meanwhile may have taken it away.
    message = FindMessage(id);
    if (!message) return;
    // Checked before the result, so the program ends whether the notice was closed with OK or
    // cancelled. The status goes out first, since nothing more can be sent once the program has
    // ended.
    if (message->RestartNotice()) {
        MsgBox("Был изменен пароль.\nНеобходимо перезапустить программу.", "");
        message->SendStatus(1);
        host_.EndProgram();
        return;
    }
    if (result == 1 && message->Status == 0) message->SendStatus(1);
}

int TMsgDlgModel::Run() {
    for (;;) {
        if (view_.Exec() != 1) return 2;
        // Tested after each Exec and not once before the loop, because Reply can turn a shown
        // message into a composed one while the form is up.
        if (!composing_) return 1;
        // The form is not set up again between rounds, so what the user typed is still there to be
        // corrected.
        if (Refused()) continue;
        if (Send()) return 1;
        // Nothing went out (nobody is logged in, or the link is down): the
        // text stays in the form, so that it is not lost with a closing form.
        MsgBox(Lang("Сообщение не отправлено: нет связи с сервером или вход в систему не выполнен.",
                    "The message is not sent: there is no link to the server or nobody is logged in."),
               "");
        view_.Focus("Text");
    }
}

bool TMsgDlgModel::Refused() {
    const std::string text = view_.Text();
    // Kind 2 goes to all and needs no addressee; a preset nick cannot be typed, so it is not asked
    // for either.
    if (!nickReadOnly_ && view_.Kind() != 2 && view_.Nick().empty()) {
        MsgBox(Str(761), "");
        view_.Focus("NickName");
        return true;
    }
    // Exactly 1600 characters still pass; 1601 are refused.
    if (MessageChars(text) > MaxChars) {
        MsgBox(Str(746), "");
        view_.Focus("Text");
        return true;
    }
    // The marker would end the program of anyone whose terminal honours it
    // from any sender.
    if (text.find(TRcvdMsg::RestartMarker) != std::string::npos) {
        MsgBox(Lang("Сообщение не отправлено: в нем есть служебный текст \"Текущая сессия: TCP\".",
                    "The message is not sent: it holds the service text \"Текущая сессия: TCP\"."),
               "");
        view_.Focus("Text");
        return true;
    }
    bool lossless = true;
    // A trial conversion of nick and text together: the converted string is dropped and just the
    // flag is used.
    FromUtf8(CodePage::Win1251, view_.Nick() + text, &lossless);
    if (!lossless) {
        MsgBox(Lang("В сообщении есть знаки, которых нет в кодировке сервера (Windows-1251): они пришли бы "
                    "вопросительными знаками. Замените их.",
                    "The message holds characters the server's code page (Windows-1251) lacks: they would arrive "
                    "as question marks. Replace them."),
               "");
        view_.Focus("Text");
        return true;
    }
    return false;
}

bool TMsgDlgModel::Send() {
    TOutMessage message;
    // A negative kind, no button chosen, is sent as 0, to a user.
    message.type = view_.Kind() < 0 ? 0 : view_.Kind();
    message.nick = view_.Nick();
    message.text = view_.Text();
    message.certain = view_.Certain();
    // The user's standing is asked again here, so the marks are taken from the form for exchange
    // staff alone, whatever its controls hold.
    if (IsRootOrOper()) {
        message.modal = view_.Urgent();
        message.critical = view_.Critical();
    }
    return TSentMsg::Send(message);
}

void TMsgDlgModel::Reply() {
    // Works on a message being shown. The form stays up, and its next OK makes Run check and send
    // the reply; Show then handles the original message's status by the same result.
    if (!busy_ || composing_) return;
    composing_ = true;
    nickReadOnly_ = true;
    TMsgDlgLook look;
    // The sender is read from the form before Setup overwrites it; the look's empty text clears
    // the message that was shown.
    look.nick = view_.Nick();
    look.nickReadOnly = true;
    look.allOffered = IsRootOrOper();
    look.staffMarks = IsRootOrOper();
    view_.Setup(look);
    view_.Focus("Text");
}

void TMsgDlgModel::Template(int n) {
    if (!busy_ || !composing_ || !IsRootOrOper()) return;
    const std::string text = TemplateText(n, host_.TradingPhones());
    // SetText replaces what was typed, so a number without a template, which gives an empty text,
    // leaves the form as it is.
    if (!text.empty()) view_.SetText(text);
}

void TMsgDlgModel::Arrived(std::uint32_t id) {
    const TRcvdMsg* message = FindMessage(id);
    // A message whose status is already set gives neither a record nor a sound.
    if (!message || message->Status != 0) return;
    if (message->NickName == TRcvdMsg::System) host_.SystemRecord(ServerNoticeRecord(*message));
    // The record above does not depend on the option; the sound does, and it is left out for the
    // user's own messages and for subtype 2.
    if (host_.ShowMsgs() && message->NickName != LoginNickNow(context_) && message->Type1 != 2)
        context_.MarketDesk().PlaySound(5);
}
