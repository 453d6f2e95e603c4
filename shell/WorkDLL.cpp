/*
 * Loads the trade library at run time and fills a table of function pointers from the one list of
 * names in ZARQ_WORKDLL_FUNCTIONS. The constructor either fills every slot or throws, which is why
 * the wrappers call through the table without null checks. Wrappers that add records go through
 * Checked, which turns a non-zero answer into an exception; the others pass arguments and results
 * straight on. Texts cross the border as Windows-1251 in fixed-length fields.
 */
#include "shell/WorkDLL.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <type_traits>

#include "platform/CodePage.h"

const char* const TradeLibraryName = "libtrade.so.1";

namespace {

// NOLINTNEXTLINE(bugprone-macro-parentheses): a term of the sum below
#define ZARQ_WORKDLL_COUNT(name) +1
// Each name expands to +1, so the sum is the length of the list. Adding or removing a name without
// changing WorkDLLFunctionCount stops the build.
static_assert(0 ZARQ_WORKDLL_FUNCTIONS(ZARQ_WORKDLL_COUNT, ZARQ_WORKDLL_COUNT) == WorkDLLFunctionCount);
#undef ZARQ_WORKDLL_COUNT

}  // namespace

std::string TradeText(const char* field, std::size_t size) {
    // strnlen stops at the field's end, so a field filled to the last byte is read whole and not
    // beyond. A 15-byte field holding "AB" and zeros gives two characters.
    return ToUtf8(CodePage::Win1251, std::string_view(field, ::strnlen(field, size)));
}

TradeNick::TradeNick(std::string_view utf8) {
    const std::string bytes = FromUtf8(CodePage::Win1251, utf8);
    // The array starts zeroed, so a short nick is padded. A nick of 20 Cyrillic letters is 20
    // bytes here and only the first 15 are copied, with no terminating zero: the field must be
    // read by its length.
    std::memcpy(this->bytes, bytes.data(), std::min(bytes.size(), sizeof this->bytes));
}

void TWorkDLL::Fail(const std::string& message, const std::string& loaderText) {
    // The number comes from errno at this moment, so the caller must have it set before calling. A
    // message ending in " #" with errno 2 ends in " #2".
    throw WorkDLLError(message + std::to_string(errno), loaderText);
}

TWorkDLL::TWorkDLL(const std::string& library) {
    if (!library_.Open(library)) {
        // Fail reads errno, so the loader's own number has to be put there first.
        errno = library_.ErrorNumber();
        Fail("LoadLibrary #", library_.ErrorText());
    }
    auto bind = [this](auto& slot, const char* name, const char* tail) {
        // The cast takes its type from the slot, which the table declares from the function's
        // prototype in trade.h. The symbol is looked up by name alone, so a library built with
        // another signature would still bind.
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(library_.Symbol(name));
        if (!slot) {
            errno = library_.ErrorNumber();
            Fail(std::string("GetProcAddress _") + name + tail, library_.ErrorText());
        }
    };
// Slot, looked-up name and error text all come from the same token and cannot drift apart. The two
// forms differ only in one or two spaces before the "#"; the list decides which form a name gets.
#define ZARQ_WORKDLL_BIND1(name) bind(fn_.name, #name, " #");
#define ZARQ_WORKDLL_BIND2(name) bind(fn_.name, #name, "  #");
    ZARQ_WORKDLL_FUNCTIONS(ZARQ_WORKDLL_BIND1, ZARQ_WORKDLL_BIND2)
#undef ZARQ_WORKDLL_BIND1
#undef ZARQ_WORKDLL_BIND2
    // Not one of the bound functions: a library without it is as good.
    attachError_ = library_.Function<decltype(&::tradeAttachError)>("tradeAttachError");
}

std::string TWorkDLL::AttachError() const {
    if (!attachError_) return {};
    const char* reason = attachError_();
    // A null reason becomes an empty text, since a std::string must not be built from a null
    // pointer.
    return reason ? reason : "";
}

namespace {

// A full table answers non-zero; the text then ends in the error number.
int8_t Checked(int8_t result, const char* text) {
    // errno must still be what the library call left, so nothing that could change it belongs
    // between the call and this check. Callers that get a value back always get 0.
    if (result != 0) TWorkDLL::Fail(text);
    return result;
}

}  // namespace

int8_t TWorkDLL::putOrderARM(const OrderRecord& r) {
    return Checked(fn_.putOrderARM(r), "putOrderARM Unreaded orders limit reached #");
}
int8_t TWorkDLL::putInstrument(const InstrumentRecord& r) {
    return Checked(fn_.putInstrument(r), "putInstrument quots limit reached #");
}
int8_t TWorkDLL::putShortQuot(const ShortQuotRecord& line, int32_t index) {
    return Checked(fn_.putShortQuot(line, index), "putShortQuot error #");
}
int8_t TWorkDLL::putRepoInfoARM(const RepoInfoRecord& r) {
    return Checked(fn_.putRepoInfoARM(r), "putRepoInfoARM RepoInfos limit reached #");
}
int8_t TWorkDLL::putDealARM(const DealRecord& r) {
    return Checked(fn_.putDealARM(r), "putDealARM Deals limit reached #");
}
int8_t TWorkDLL::putTransitARM(const TransitRecord& r) {
    return Checked(fn_.putTransitARM(r), "putTransitARM Transits limit reached #");
}
int8_t TWorkDLL::putSystemOfQuotation(int32_t instrumentId, int32_t code) {
    // Unlike the puts above, the result is handed back unchecked; a caller that cares has to look
    // at it.
    return fn_.putSystemOfQuotation(instrumentId, code);
}
void TWorkDLL::putShortQuotListStatus() { fn_.putShortQuotListStatus(); }

// From here on the wrappers check nothing. A get returns a copy of the record whether or not a
// request was waiting: the copy's status tells, 2 meaning taken. The answer goes back through the
// put of the same queue.
OrderRecord TWorkDLL::getOrder() { return fn_.getOrder(); }
void TWorkDLL::putOrderStatus(int32_t key, int32_t value) { fn_.putOrderStatus(key, value); }
PriceDohodRecord TWorkDLL::getPriceDohod() { return fn_.getPriceDohod(); }
void TWorkDLL::putPriceOrDohod(int32_t id, double value) { fn_.putPriceOrDohod(id, value); }
VolumeRecord TWorkDLL::getStructVolume() { return fn_.getStructVolume(); }
void TWorkDLL::putVolume(int32_t id, double value) { fn_.putVolume(id, value); }
int8_t TWorkDLL::getShortQuotListStatus() { return fn_.getShortQuotListStatus(); }
int32_t TWorkDLL::getInstrForList() { return fn_.getInstrForList(); }
RequestRecord TWorkDLL::getConfOrder() { return fn_.getConfOrder(); }
void TWorkDLL::putConfOrderStatus(int32_t key, int32_t value) { fn_.putConfOrderStatus(key, value); }
SatisfyRecord TWorkDLL::getSatisfyOrder() { return fn_.getSatisfyOrder(); }
void TWorkDLL::putSatisfyOrderStatus(int32_t key, int32_t value) { fn_.putSatisfyOrderStatus(key, value); }
RequestRecord TWorkDLL::getDelOrder() { return fn_.getDelOrder(); }
void TWorkDLL::putDelOrderStatus(int32_t key, int32_t value) { fn_.putDelOrderStatus(key, value); }
RequestRecord TWorkDLL::getRepoConfirm() { return fn_.getRepoConfirm(); }
void TWorkDLL::putRepoConfirmStatus(int32_t key, int32_t value) { fn_.putRepoConfirmStatus(key, value); }
RequestRecord TWorkDLL::getDealConfirm() { return fn_.getDealConfirm(); }
void TWorkDLL::putDealConfirmStatus(int32_t key, int32_t value) { fn_.putDealConfirmStatus(key, value); }
RequestRecord TWorkDLL::getTransitConfirm() { return fn_.getTransitConfirm(); }
void TWorkDLL::putTransitConfirmStatus(int32_t key, int32_t value) { fn_.putTransitConfirmStatus(key, value); }
TransitRecord TWorkDLL::getTransit() { return fn_.getTransit(); }
void TWorkDLL::putTransitStatus(int32_t key, int32_t value) { fn_.putTransitStatus(key, value); }
void TWorkDLL::putClientVersion(int32_t version) { fn_.putClientVersion(version); }
void TWorkDLL::putTime(int32_t t) { fn_.putTime(t); }
void TWorkDLL::putDate(int32_t d) { fn_.putDate(d); }
void TWorkDLL::putLoadStatus(int32_t s) { fn_.putLoadStatus(s); }
int32_t TWorkDLL::getAskFiles() { return fn_.getAskFiles(); }
void TWorkDLL::putFilesStatus(int32_t s) { fn_.putFilesStatus(s); }
void TWorkDLL::putUserNick(std::string_view nick) {
    // The library reads the full field length from the pointer, so a short nick cannot be passed
    // directly: "AB" goes as two letters and 13 zeros. The buffer lives only until this call
    // returns.
    const TradeNick field(nick);
    fn_.putUserNick(field.bytes);
}

