#pragma once
// A session's root-group registry that holds the valuation table alone, for
// the rebuild tests. Kept apart because the registry's header and the date
// header of the instrument tests both name TradeDate.
#include <memory>

class TGroupRefresh;
class TRootGroups;
struct TSessionState;

namespace markettest {

class ValuationRoots {
public:
    //! The registry with root group 22 (type 25); `refresh` tells whether
    //! the first full update is pending (none: it is not).
    explicit ValuationRoots(TGroupRefresh* refresh);
    ~ValuationRoots();
    ValuationRoots(const ValuationRoots&) = delete;
    ValuationRoots& operator=(const ValuationRoots&) = delete;
    //! The session's rebuild of the valuation table.
    void Rebuild();
    //! Every root group goes, as at logout.
    void Logout();

private:
    std::unique_ptr<TSessionState> state_;
    std::unique_ptr<TRootGroups> roots_;
};

}  // namespace markettest
