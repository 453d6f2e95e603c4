#pragma once
// Where a grid window without a saved placement opens: a fixed arrangement
// by its key and the user's kind over the MDI area (W wide, H high), in
// rows of H/5 for brokers and H/4 for everybody else.
#include <optional>
#include <string>

struct TileRect {
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const TileRect&) const = default;
};

//! The rectangle for the key, or none when the key has no place in the
//! arrangement (the window stays where it opened). `current` is where the
//! window opened; quotation windows keep its position.
std::optional<TileRect> DefaultTiling(const std::string& key, int userKind, int W, int H, TileRect current);

//! The rectangle moved (and, where it is larger, made smaller) so that it
//! lies wholly inside the visible area of W x H: a window never opens or
//! comes back where the user cannot see it.
TileRect FitInside(TileRect r, int W, int H);

//! Where the n-th window without a place of its own opens: one step further
//! down and right for each, back to the corner when the next step would take
//! it out of the area.
TileRect CascadePlace(int n, int width, int height, int W, int H);
