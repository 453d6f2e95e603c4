#include "market/MarketHost.h"

namespace {

class NoHost final : public IMarketHost {};

constinit NoHost none;
constinit IMarketHost* current = &none;

}  // namespace

std::uint32_t IMarketHost::UserFirmId() const { return 0; }
void IMarketHost::LoadFirmFizikFlag() {}
void IMarketHost::UsersChanged() {}
void IMarketHost::RebuildValuationTable() {}

IMarketHost& MarketHost() { return *current; }

IMarketHost* SetMarketHost(IMarketHost* host) {
    IMarketHost* previous = current == &none ? nullptr : current;
    current = host ? host : &none;
    return previous;
}
