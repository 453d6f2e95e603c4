#pragma once
// The help's topics of the order forms, opened by their Help buttons.

//! Limit and market orders.
constexpr int OrderHelp = 1310;
//! Direct and repo orders, meeting a direct order and the direct quotes.
constexpr int DirectHelp = 1410;
