#include "core/WndInfo.h"

#include <algorithm>
#include <array>
#include <string>

#include "core/Common.h"
#include "core/Exceptions.h"
#include "core/Item.h"
#include "core/MainServices.h"
#include "core/Str.h"
#include "core/UserKind.h"

namespace {

constinit std::array<TWndInfo*, MaxWndType + 1> table{};
TWndInfo* filteredList = nullptr;

bool ValidType(int wndType) { return wndType >= 1 && wndType <= MaxWndType; }

// One text of a window type: a message id, a fixed text, the title's text,
// or none.
constexpr int kFixed = 0;
constexpr int kAsTitle = -1;
constexpr int kNone = -2;
struct Text {
    int id;
    const char* fixed = nullptr;
};
struct WndTexts {
    Text title, shortTitle, element;
};

const WndTexts kTexts[MaxWndType + 1] = {
    {{kNone}, {kNone}, {kNone}},
    /* 1 */ {{2}, {95}, {51}},
    /* 2 */ {{3}, {96}, {52}},
    /* 3 */ {{4}, {97}, {53}},
    /* 4 */ {{5}, {98}, {54}},
    /* 5 */ {{7}, {99}, {55}},
    /* 6 */ {{30}, {103}, {67}},
    /* 7 */ {{31}, {104}, {68}},
    /* 8 */ {{32}, {105}, {69}},
    /* 9 */ {{9}, {100}, {57}},
    /* 10 */ {{10}, {101}, {59}},
    /* 11 */ {{11}, {102}, {61}},
    /* 12 */ {{8}, {kAsTitle}, {74}},
    /* 13 */ {{15}, {107}, {62}},
    /* 14 */ {{17}, {109}, {65}},
    /* 15 */ {{12}, {108}, {64}},
    /* 16 */ {{13}, {14}, {64}},
    /* 17 */ {{33}, {111}, {71}},
    /* 18 */ {{34}, {112}, {72}},
    /* 19 */ {{35}, {113}, {73}},
    /* 20 */ {{114}, {kAsTitle}, {kAsTitle}},
    /* 21 */ {{16}, {107}, {63}},
    /* 22 */ {{18}, {110}, {66}},
    /* 23 */ {{36}, {kAsTitle}, {kAsTitle}},
    /* 24 */ {{37}, {kAsTitle}, {kAsTitle}},
    /* 25 */ {{40}, {kAsTitle}, {kAsTitle}},
    /* 26 */ {{41}, {kAsTitle}, {kAsTitle}},
    /* 27 */ {{42}, {kNone}, {kAsTitle}},
    /* 28 */ {{43}, {kNone}, {kAsTitle}},
    /* 29 */ {{38}, {kAsTitle}, {kAsTitle}},
    /* 30 */ {{39}, {kAsTitle}, {kAsTitle}},
    /* 31 */ {{kFixed, "Graf"}, {kAsTitle}, {kFixed, "Данные для графиков"}},
    /* 32 */ {{kFixed, "GrafHist"}, {kAsTitle}, {kFixed, "Данные для истории графиков"}},
    /* 33 */ {{6}, {98}, {54}},
    /* 34 */ {{44}, {kFixed, "Repo Payments"}, {kAsTitle}},
    /* 35 */ {{45}, {106}, {70}},
};

// The text of one entry; false when the type has none.
bool TextOf(int wndType, Text WndTexts::*which, std::string& out) {
    if (!ValidType(wndType)) return false;
    Text text = kTexts[wndType].*which;
    if (text.id == kAsTitle) text = kTexts[wndType].title;
    if (text.id == kNone) return false;
    out = text.id == kFixed ? std::string(text.fixed) : Str(text.id);
    return true;
}

bool OneOf(int value, std::initializer_list<int> set) { return std::find(set.begin(), set.end(), value) != set.end(); }

}  // namespace

void LogEqualCompare(const char* where, const TItem* inserted, const TItem* compared) {
    auto line = [](const char* head, const TItem* item) {
        return std::string(head) + std::to_string(item->ObjID) + ", ObjType " + std::to_string(item->ObjType());
    };
    WriteLog(std::string("Compare == 0 in ") + where);
    WriteLog(line(" - Inserting item: id ", inserted));
    WriteLog(line(" - Comparing item: id ", compared));
    MsgBox(std::string("Compare == 0 in ") + where + " - look on the system log", "");
}

TWndInfo::TWndInfo(int wndType) : type_(wndType) {
    if (!ValidType(wndType)) throw Exception("Wrong WndType in TWndInfo constructor");
    table[static_cast<size_t>(wndType)] = this;
}

TWndInfo::TWndInfo() : type_(wtMMQuots), filtered_(true) { filteredList = this; }

TWndInfo::~TWndInfo() {
    if (filtered_) {
        if (filteredList == this) filteredList = nullptr;
    } else if (table[static_cast<size_t>(type_)] == this) {
        table[static_cast<size_t>(type_)] = nullptr;
    }
}

int TWndInfo::Add(TItem* item) {
    if (item->WndType() == wtPrelimOrders && type_ != wtPrelimOrders) {
        TableWndInfo(wtPrelimOrders, true)->Add(item);
        return 0;
    }
    if (item->WndType() != type_) return -1;
    // Any number already held is refused, not only one met by the search:
    // two items of one number would make removal by number free the wrong one.
    if (byId_.count(item->ObjID)) {
        WriteLog("The same ID in TWndInfo::Add()" + std::to_string(item->ObjID));
        return -1;
    }
    long low = 0;
    long high = static_cast<long>(items_.size()) - 1;
    while (low <= high) {
        long middle = (low + high) / 2;
        TItem* probe = items_[static_cast<size_t>(middle)];
        int r = probe->Compare(*item, 0);
        if (r == 0) {
            LogEqualCompare("TWndInfo::Add()", item, probe);
            return -1;
        }
        if (r < 0)
            low = middle + 1;
        else
            high = middle - 1;
    }
    items_.insert(items_.begin() + low, item);
    byId_[item->ObjID] = item;
    return 0;
}

TItem* TWndInfo::Take(size_t index) {
    TItem* item = items_[index];
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
    auto entry = byId_.find(item->ObjID);
    if (entry != byId_.end() && entry->second == item) byId_.erase(entry);
    return item;
}

void TWndInfo::Free(TItem* item) {
    if (filtered_) return;  // the filtered list owns nothing
    if (type_ == wtMMQuots && filteredList && filteredList->Holds(item)) filteredList->RemoveItem(item, false);
    DestroyItem(item);
}

void TWndInfo::DeleteAt(int index, bool free) {
    Item(index);
    TItem* item = Take(static_cast<size_t>(index));
    if (free) Free(item);
}

void TWndInfo::Remove(uint32_t objId, bool free) {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i]->ObjID == objId) {
            TItem* item = Take(i);
            if (free) Free(item);
            return;
        }
    if (type_ == wtOrders && !filtered_) {
        TableWndInfo(wtPrelimOrders, true)->Remove(objId, free);
        return;
    }
    throw EWndInfoWrongItem();
}

bool TWndInfo::RemoveItem(TItem* item, bool free) {
    if (Holds(item)) {
        auto it = std::find(items_.rbegin(), items_.rend(), item);  // removals favour the end
        if (it == items_.rend()) return false;
        Take(static_cast<size_t>(items_.rend() - it - 1));
        if (free) Free(item);
        return true;
    }
    if (type_ == wtOrders && !filtered_)
        if (TWndInfo* bOrders = TableWndInfo(wtPrelimOrders, false)) return bOrders->RemoveItem(item, free);
    return false;
}

void TWndInfo::DeleteGroupItems(uint32_t gid) {
    // One pass takes them all out first: freeing an item frees its
    // sub-groups, whose own clean-up may come back to this list.
    std::vector<TItem*> doomed;
    std::erase_if(items_, [&](TItem* item) {
        if (item->GID != gid) return false;
        doomed.push_back(item);
        return true;
    });
    for (TItem* item : doomed) {
        auto entry = byId_.find(item->ObjID);
        if (entry != byId_.end() && entry->second == item) byId_.erase(entry);
    }
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) Free(*it);
    MainServices().DoChildInvalidate(type_, gid);
}

TItem* TWndInfo::Item(int index) const {
    if (index < 0 || index >= Count()) throw EWndInfoWrongIndex();
    return items_[static_cast<size_t>(index)];
}

TItem* TWndInfo::FindById(uint32_t objId) const {
    auto it = byId_.find(objId);
    return it == byId_.end() ? nullptr : it->second;
}

int TWndInfo::IndexOfId(uint32_t objId) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i]->ObjID == objId) return static_cast<int>(i);
    return -1;
}

int TWndInfo::IndexOf(const TItem* item) const {
    auto it = std::find(items_.begin(), items_.end(), item);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

bool TWndInfo::HasGroup(uint32_t gid) const {
    return std::any_of(items_.begin(), items_.end(), [gid](const TItem* item) { return item->GID == gid; });
}

bool TWndInfo::CanAdd() const {
    const int t = type_;
    if (OneOf(t, {17, 19, 20, 23, 26, 27})) return false;
    uint32_t gid = 0;
    if (!MainServices().ActiveChild(gid)) return false;
    if (gid == 0) {
        if (OneOf(t, {2, 3, 8, 13, 14, 15, 16, 30})) return false;
        if (t == 4 && UserType != utTrader) return false;
    }
    switch (UserType) {
    case utRoot:
        return true;
    case utOperator:
    case utAdmin:
        return t < 13 || t > 16;
    case utTrader:
        return OneOf(t, {4, 8, 9}) || (t >= 12 && t <= 17);
    case utBroker:
        return (t >= 6 && t <= 10) || t == 12;
    default:
        return false;
    }
}

bool TWndInfo::CanDelete() const {
    const int t = type_;
    if (OneOf(t, {8, 14, 16, 19, 20, 27, 34})) return false;
    if (t == 26) return true;
    switch (UserType) {
    case utRoot:
    case utOperator:
        return true;
    case utTrader:
        return OneOf(t, {12, 13, 15, 17});
    case utBroker:
        return OneOf(t, {6, 7, 9, 10, 12, 13, 23});
    case utAdmin:
        return OneOf(t, {9, 12});
    default:
        return false;
    }
}

TWndInfo* TableWndInfo(int wndType, bool create) {
    if (ValidType(wndType) && table[static_cast<size_t>(wndType)]) return table[static_cast<size_t>(wndType)];
    if (!create) return nullptr;
    return new TWndInfo(wndType);
}

TWndInfo* GetWndInfo(int wndType, bool create) {
    if (wndType == wtMMQuots && filteredList) return filteredList;
    return TableWndInfo(wndType, create);
}

TWndInfo* FilteredMMList() { return filteredList; }

void FreeWndInfoTable() {
    // Items first, every list still standing: an item's sub-groups clean up
    // through the lists of their own kinds.
    bool more = true;
    while (more) {
        more = false;
        for (TWndInfo* list : table)
            if (list && list->Count() > 0) {
                list->DeleteAt(list->Count() - 1, true);
                more = true;
            }
    }
    for (TWndInfo*& list : table) delete list;  // the destructor clears the entry
}

std::string Title(int wndType) {
    std::string text;
    if (!TextOf(wndType, &WndTexts::title, text)) throw Exception("Title not defined for this type");
    return text;
}

std::string ShortTitle(int wndType) {
    std::string text;
    if (!TextOf(wndType, &WndTexts::shortTitle, text))
        throw Exception("ShortTitle not defined for this type: " + std::to_string(wndType));
    return text;
}

std::string ElementName(int wndType) {
    std::string text;
    if (!TextOf(wndType, &WndTexts::element, text)) throw Exception("ElementName not defined for this type");
    return text;
}
