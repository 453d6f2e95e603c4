#pragma once
// Where an export takes its items: the numbers of the items a pass takes,
// in the order of their list, and the row of one of them looked up again
// by its number (it may have gone meanwhile). Both run on the thread that
// owns the items; nothing keeps an item's address.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dbexport/model/ArchiveTables.h"

class TSessionContext;

namespace dbexport {

//! An item by its window type and object number.
struct TExportRef {
    int wndType = 0;
    std::uint32_t id = 0;
};

class IExportSource {
public:
    virtual ~IExportSource() = default;
    //! The items of the pass's kinds (object number not 0), in list order.
    virtual std::vector<TExportRef> Candidates(const TPass& pass) const = 0;
    //! The row of the item as it stands now; none when it has gone. What
    //! cannot be stored adds a line to notes.
    virtual std::optional<TArchiveRow> Row(const TExportRef& ref, std::vector<std::string>& notes) const = 0;
};

//! The items of the session of a context: the orders of OrderList (limit, repo and direct,
//! active and removed), the market orders of the orders' and the removed
//! orders' window lists (they never join OrderList), and the deals of DealList.
class TSessionSource final : public IExportSource {
public:
    explicit TSessionSource(TSessionContext& context) : context_(context) {}
    std::vector<TExportRef> Candidates(const TPass& pass) const override;
    std::optional<TArchiveRow> Row(const TExportRef& ref, std::vector<std::string>& notes) const override;

private:
    TSessionContext& context_;
};

}  // namespace dbexport
