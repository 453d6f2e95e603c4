#pragma once
// Whether the logged-in user may ask for one item's deletion. The window
// type says whether the user's kind deletes such items at all
// (TWndInfo::CanDelete); an item that belongs to one member narrows it to
// those who may act for that member.
#include "core/Item.h"

class IItemDeletion {
public:
    //! The logged-in user may ask for the item's deletion.
    virtual bool MayDelete() const = 0;

protected:
    ~IItemDeletion() = default;
};

//! The item's own answer; yes for an item that does not narrow it.
inline bool MayDelete(const TItem& item) {
    const auto* deletion = dynamic_cast<const IItemDeletion*>(&item);
    return !deletion || deletion->MayDelete();
}
