#include "core/MainServices.h"

#include "core/ProtocolServices.h"

namespace {

// Until the shell is up nobody shows anything: notices go nowhere.
class SilentMainServices final : public IMainServices {
public:
    void DoChildAction(TChildAction, TItemGroup*, TItem*) override {}
    void DoChildInvalidate(int, uint32_t) override {}
    void ReshowMMQuotes(TItem&) override {}
    void OpenWindow(TItemGroup&, bool) override {}
    bool Started() const override { return false; }
    bool Hidden() const override { return true; }
    bool ActiveChild(uint32_t&) const override { return false; }
};

constinit SilentMainServices silent;
constinit IMainServices* current = &silent;
IProtocolServices* protocol = nullptr;

}  // namespace

IMainServices& MainServices() { return *current; }

IMainServices* SetMainServices(IMainServices* services) {
    IMainServices* previous = current == &silent ? nullptr : current;
    current = services ? services : &silent;
    return previous;
}

IProtocolServices* ProtocolServices() { return protocol; }

IProtocolServices* SetProtocolServices(IProtocolServices* services) {
    IProtocolServices* previous = protocol;
    protocol = services;
    return previous;
}
