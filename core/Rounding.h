#pragma once
// Rounding of prices and quantities on their decimal text, half away from
// zero: 1.005 rounds to 1.01 although the nearest double lies just below it,
// because traders typed 1.005 and expect what the figures say.

//! value rounded half away from zero to `digits` decimals (0..8; fewer than
//! 0 count as 0, more than 8 give the value as printed with 8 decimals).
//! NaN and infinities come back unchanged.
double RoundDigits(double value, int digits);

//! value rounded half away from zero to the decimals of a price code (the
//! number of price decimals: 1, 2, 4, 6 and any other above 0); code 0 (and
//! fewer, which count as 0) prints the value with no decimals as the plain
//! conversion does. Zero, NaN and infinities come back unchanged.
double RoundPrice(double value, int code);
