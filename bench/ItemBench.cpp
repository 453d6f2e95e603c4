// Speed of the item model at the sizes of a busy trading day: 100 000 items
// arriving in sorted order into one group and its window-type list, a change
// letter applied to one of them, and the destruction of such a group.
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

#include "core/Item.h"
#include "core/ItemGroup.h"
#include "core/ItemReg.h"
#include "core/LetterFields.h"
#include "core/Mask.h"
#include "core/Option.h"
#include "core/Packet.h"
#include "core/WndInfo.h"

namespace {

constexpr int kItems = 100000;
constexpr int kFields = 10;

// A long field of the bench item, read straight from the letter.
class BenchLong final : public TOption {
public:
    explicit BenchLong(int index) : TOption(ofFull | ofUpdate), index_(index) {}
    void ItemToControls(TItem&) override {}
    bool Changed(const TItem&) const override { return false; }
    void ReadFrom(ILetterFields& letter, TItem& item, int) override;
    void WriteTo(ILetterFields&) const override {}
    void ControlsToItem(TItem&) override {}

private:
    int index_;
};

class BenchItem final : public TItem {
public:
    using TItem::TItem;
    TWndType WndType() const override { return wtInstruments; }
    uint16_t ObjType() const override { return 48; }
    void DefineOptions() override {
        TItem::DefineOptions();
        for (int i = 0; i < kFields; ++i) Options()->Emplace<BenchLong>(i);
    }
    int32_t fields[kFields] = {};
};

void BenchLong::ReadFrom(ILetterFields& letter, TItem& item, int) {
    letter.GetLong(static_cast<BenchItem&>(item).fields[index_]);
}

// The registry and the group of 100 000 items, for the benchmarks that
// need them standing.
struct Model {
    Model() {
        TItemReg::Register(std::make_unique<TReg<BenchItem>>());
        TItemReg::DefineAllOptions();
    }
    ~Model() {
        FreeWndInfoTable();
        TItemReg::ReleaseAll();
    }
    static TItemGroup* Fill(uint32_t gid) {
        auto* group = new TItemGroup(gid, wtInstruments, nullptr);
        for (uint32_t id = 1; id <= kItems; ++id) group->Add(TItemReg::NewItem(48, id, group).release());
        return group;
    }
};

void BM_InsertSorted(benchmark::State& state) {
    Model model;
    for (auto _ : state) {
        TItemGroup* group = Model::Fill(4);
        state.PauseTiming();
        delete group;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_InsertSorted)->Unit(benchmark::kMillisecond);

void BM_ChangeLetter(benchmark::State& state) {
    Model model;
    std::unique_ptr<TItemGroup> group(Model::Fill(4));
    TItem* item = group->FindById(kItems / 2);
    // The body of a change: the mask (every value field), then the values.
    TMask wire;
    wire.SetPos(2);
    for (int i = 0; i < kFields; ++i) wire.Set();
    TData block;
    TPacket packet;
    packet.SetBody(&block);
    packet.PutMask(wire);
    for (int i = 0; i < kFields; ++i) packet.PutLong(i * 1000);
    int32_t version = 0;
    for (auto _ : state) {
        TMask mask;
        packet.SetBody(&block);
        packet.GetMask(mask);
        MaskedPacketFields letter(packet, mask);
        ReceiveChange(*item, ++version, letter);
    }
    benchmark::DoNotOptimize(static_cast<BenchItem*>(item)->fields[kFields - 1]);
}
BENCHMARK(BM_ChangeLetter)->Unit(benchmark::kMicrosecond);

void BM_DestroyGroup(benchmark::State& state) {
    Model model;
    for (auto _ : state) {
        state.PauseTiming();
        TItemGroup* group = Model::Fill(4);
        state.ResumeTiming();
        delete group;
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_DestroyGroup)->Unit(benchmark::kMillisecond);

}  // namespace
