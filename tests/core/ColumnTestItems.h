#pragma once
// Small items for the column tests: an instrument that answers its display
// figures, and an item whose owner instrument and class values are plain
// fields the test sets.
#include <memory>
#include <string>

#include "core/Column.h"
#include "core/Item.h"
#include "core/Str.h"

namespace columntest {

// Keeps the language of one test from leaking into the next.
class LangGuard {
public:
    explicit LangGuard(int lang) : saved_(LangRus) { LangRus = lang; }
    ~LangGuard() { LangRus = saved_; }
    LangGuard(const LangGuard&) = delete;
    LangGuard& operator=(const LangGuard&) = delete;

private:
    int saved_;
};

class TestItem : public TItem {
public:
    explicit TestItem(uint32_t id = 0, TWndType type = wtDeals) : TItem(nullptr), type_(type) { ObjID = id; }
    TWndType WndType() const override { return type_; }
    TItem* OwnerInstrument() const override { return instrument; }
    double GetDouble1() const override { return double1; }
    double GetDouble2() const override { return double2; }
    uint8_t GetByte1() const override { return byte1; }
    uint8_t GetByte2() const override { return byte2; }

    TItem* instrument = nullptr;
    double double1 = 0, double2 = 0;
    uint8_t byte1 = 0, byte2 = 0;

private:
    TWndType type_;
};

class TestInstrument : public TestItem, public IInstrumentFigures {
public:
    explicit TestInstrument(uint32_t id = 0) : TestItem(id, wtInstruments) { instrument = this; }
    TInstrumentFigures Figures() const override { return figures; }
    //! A yield that is easy to check: a tenth of the price.
    double DohodFromPrice(double price) const override { return price / 10; }

    TInstrumentFigures figures;
};

}  // namespace columntest
