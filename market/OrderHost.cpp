#include "market/OrderHost.h"

namespace {

class NoOrderHost final : public IOrderHost {};

constinit NoOrderHost noHost;

}  // namespace

ITradeTables* IOrderHost::TradeTables() { return nullptr; }
void IOrderHost::ScheduleTradeFlush(int) {}
void IOrderHost::WriteTradeLog(const TTradeLogRecord&) {}

IOrderHost& TSessionContext::OrderHost() const { return Parts.OrderHost ? *Parts.OrderHost : noHost; }
