#pragma once
// The text colour of a log row on its background colour: black or white, whichever stands out
// more, so that every row kind reads at a contrast of at least 4.5:1.

#include <QColor>
#include <cstdint>

namespace krd5::app {

// WCAG relative luminance (0 black .. 1 white) of an sRGB colour.
double RelativeLuminance(const QColor& colour);
// WCAG contrast ratio of two colours (1 .. 21).
double ContrastRatio(const QColor& a, const QColor& b);
// Black or white on a row whose background is 0xRRGGBB.
QColor RowTextColour(std::uint32_t background);

}  // namespace krd5::app
