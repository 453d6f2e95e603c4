#pragma once
// Windows colours (0x00BBGGRR, with the system and "none" values the grid
// rules use) turned into Qt colours where they are drawn.
#include <cstdint>

#include <QColor>
#include <QPalette>

//! The Qt colour of a Windows colour: 0x8000000D is the palette's highlight,
//! "none" (0x1FFFFFFF) an invalid colour.
QColor ToQColor(uint32_t bgr, const QPalette& palette = QPalette());
