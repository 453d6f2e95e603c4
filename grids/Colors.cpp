/*
 * Catches the two special values first, since their low bytes would otherwise decode as colours.
 */
#include "grids/Colors.h"

#include "grids/GridRules.h"

QColor ToQColor(uint32_t bgr, const QPalette& palette) {
    if (bgr == ClNone) return {};
    if (bgr == ClHighlight) return palette.color(QPalette::Active, QPalette::Highlight);
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}
