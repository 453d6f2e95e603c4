#include "market/OrderHost.h"

namespace {

class NoOrderHost final : public IOrderHost {};

constinit NoOrderHost noHost;
constinit IOrderHost* host = &noHost;

}  // namespace

ITradeTables* IOrderHost::TradeTables() { return nullptr; }
void IOrderHost::ScheduleTradeFlush(int) {}
void IOrderHost::WriteTradeLog(const TTradeLogRecord&) {}

IOrderHost& OrderHost() { return *host; }

IOrderHost* SetOrderHost(IOrderHost* h) {
    IOrderHost* previous = host == &noHost ? nullptr : host;
    host = h ? h : &noHost;
    return previous;
}
