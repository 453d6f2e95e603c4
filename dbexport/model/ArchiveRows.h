#pragma once
// The archive row of an order or a deal, built from the item as it stands
// (on the thread that owns the items): the row is values only, so it may
// travel to the thread that writes it.
#include <optional>
#include <string>
#include <vector>

#include "dbexport/model/ArchiveTables.h"

class TItem;

namespace dbexport {

//! The row of an item a pass takes (by its object type); none for an item
//! of another kind or with object number 0. A value that cannot be stored
//! (a NaN price) is NULL and adds a line to notes.
std::optional<TArchiveRow> BuildRow(const TItem& item, std::vector<std::string>* notes = nullptr);

}  // namespace dbexport
