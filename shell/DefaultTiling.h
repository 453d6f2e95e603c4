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
