/*
 * Computes window rectangles in whole pixels from the arguments alone, with no state kept between
 * calls. CascadePlace passes its result through FitInside, while DefaultTiling returns the
 * rectangle of its arrangement as computed.
 */
#include "shell/DefaultTiling.h"

#include <algorithm>

#include "core/UserKind.h"

TileRect FitInside(TileRect r, int W, int H) {
    // The size is cut before the position, whose upper limit depends on it. At least 1 pixel
    // remains, and max(0, ...) keeps the clamp's limits in order even when W or H is 0.
    r.width = std::max(1, std::min(r.width, W));
    r.height = std::max(1, std::min(r.height, H));
    r.left = std::clamp(r.left, 0, std::max(0, W - r.width));
    r.top = std::clamp(r.top, 0, std::max(0, H - r.height));
    return r;
}

TileRect CascadePlace(int n, int width, int height, int W, int H) {
    constexpr int step = 24;
    // The tighter direction sets the number of steps: a 400x600 window in 1000x700 has min(600,
    // 100) / 24 + 1 = 5 places, so n = 5 is back at the corner.
    const int room = std::min(std::max(0, W - width), std::max(0, H - height)) / step + 1;
    const int k = n < 0 ? 0 : n % room;
    return FitInside(TileRect{k * step, k * step, width, height}, W, H);
}

std::optional<TileRect> DefaultTiling(const std::string& key, int userKind, int W, int H, TileRect current) {
    const bool itrader = userKind == utItrader;
    const bool transitUser = itrader || userKind == utBroker;
    const int n = userKind == utBroker ? 5 : 4;
    const int R = H / n;
    if (key == "4") return TileRect{0, 0, W / 2 - 5, R - 5};
    if (key == "15") return TileRect{0, (n - 2) * R, itrader ? W - 10 : W / 2 - 5, R - 5};
    // The last row takes what the division left over: H = 1003 in 4 rows gives R = 250 and a
    // height of 1003 - 750 - 5 = 248.
    if (key == "14") return TileRect{0, (n - 1) * R, W - 10, H - (n - 1) * R - 5};
    if (key.starts_with("13")) return TileRect{current.left, current.top, 400, 300};
    if (key == "9") return TileRect{0, 0, W - 10, H - 5};
    if (key == "8" && transitUser) return TileRect{0, 2 * R, W - 10, R - 5};
    if (key == "23" && transitUser) return TileRect{0, (n - 3) * R, W - 10, R - 5};
    if (key == "29" && !itrader) return TileRect{0, R, W - 10, R - 5};
    if (key == "30" && !itrader) return TileRect{W / 2, (n - 2) * R, W / 2 - 10, R - 5};
    if (key == "33") return TileRect{W / 2, 0, W / 2 - 10, R - 5};
    return std::nullopt;
}
