/*
 * Builds the fixed-size record of an order and stores it on disk for sessions that save orders
 * instead of sending them. A caller starts with SavedOrderHead, adds PutOrderFields and its own
 * extras, then hands the record to SaveOrderRecord, which writes it through WriteSavedOrder and
 * reports the outcome. The date and time set by the head also name the file, so the head must come
 * before saving.
 */
#include "orders/model/OrderEntry.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/Common.h"
#include "core/Item.h"
#include "core/Str.h"
#include "market/Instrument.h"
#include "market/Orders.h"
#include "platform/CodePage.h"

std::string PlainInt(std::int64_t n, bool zeroEmpty) { return n == 0 && zeroEmpty ? "" : std::to_string(n); }

TItem* TItemRef::Find() const { return objId ? FindItem(wndType, objId) : nullptr; }

std::string WrongIdText() { return Str(821); }

void PutRecordText(char* field, std::size_t size, const std::string& text) {
    // Converting before the cut makes the size count Windows-1251 bytes, so no UTF-8 sequence is
    // split. A text that fills the field leaves no terminating zero: 15 bytes in account use all
    // 15.
    const std::string bytes = FromUtf8(CodePage::Win1251, text);
    std::memset(field, 0, size);
    std::copy_n(bytes.data(), std::min(size, bytes.size()), field);
}

std::optional<std::string> WriteSavedOrder(const std::string& folder, std::int32_t serverDate,
                                           std::int32_t serverTime, const SavedOrderRecord& record) {
    const std::string base = folder + std::to_string(serverDate) + "_" + std::to_string(serverTime);
    // The process id keeps two processes saving in the same second off each other's temporary
    // file.
    const std::string temp = base + ".tmp" + std::to_string(::getpid());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return std::nullopt;
    const auto* bytes = reinterpret_cast<const char*>(&record);
    std::size_t done = 0;
    // write may take only part of the record, so the loop goes on from done; an interrupted call
    // is repeated.
    while (done < sizeof record) {
        const ssize_t n = ::write(fd, bytes + done, sizeof record - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    // The data is flushed before the final name exists, so that name never shows a partly written
    // record.
    const bool written = done == sizeof record && ::fsync(fd) == 0;
    ::close(fd);
    if (written) {
        // A hard link never replaces an existing file: the first free name
        // of the second takes the record.
        for (int n = 0; n < 1000; ++n) {
            // With date 5 and time 7 the names tried are 5_7, 5_7_1 and so on up to 5_7_999.
            const std::string name = n == 0 ? base : base + "_" + std::to_string(n);
            if (::link(temp.c_str(), name.c_str()) == 0) {
                ::unlink(temp.c_str());
                return name;
            }
            // Only a taken name is worth another try; other errors end the search.
            if (errno != EEXIST) break;
        }
    }
    ::unlink(temp.c_str());
    return std::nullopt;
}

SavedOrderRecord SavedOrderHead(const TInstrument* instrument, const IOrderEntryHost& host,
                                const std::string& account) {
    SavedOrderRecord r;
    r.instrumentId = instrument ? instrument->ObjID : 0;
    PutRecordText(r.instrumentName, sizeof r.instrumentName, instrument ? instrument->Name() : std::string());
    r.serverDate = host.ServerDate();
    r.serverTime = host.ServerTime();
    PutRecordText(r.account, sizeof r.account, account);
    return r;
}

void PutOrderFields(SavedOrderRecord& r, const TOrder& order, std::uint8_t kind) {
    r.orderNo = order.Number;
    r.ord = order.Ord;
    r.kind = kind;
    r.direction = static_cast<std::uint8_t>(order.Direction + 1);
    r.price = order.Price;
    r.quantity = order.Quantity;
    r.volume = order.VolContr;
}

bool SaveOrderRecord(const IOrderEntryHost& host, const SavedOrderRecord& r) {
    const bool rus = LangRus == 1;
    if (WriteSavedOrder(host.OrderFilesFolder(), r.serverDate, r.serverTime, r)) {
        AppMsgBox(rus ? "Заявка успешно сохранена в файл" : "Order saved", rus ? "Внимание" : "Attention", MB_OK);
        return true;
    }
    AppMsgBox(rus ? "Заявку не удалось сохранить в файл" : "The order could not be saved to a file",
              rus ? "Внимание" : "Attention", MB_OK | MB_ICONERROR);
    return false;
}
