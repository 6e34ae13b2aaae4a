/*
 * Picks black or white row text by comparing WCAG contrast ratios, which are built from
 * per-channel sRGB linearisation and weighted relative luminance.
 */
#include "app/logs/row_colours.h"

#include <algorithm>
#include <cmath>

namespace krd5::app {

namespace {
double Linear(int channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
}  // namespace

double RelativeLuminance(const QColor& colour) {
    return 0.2126 * Linear(colour.red()) + 0.7152 * Linear(colour.green()) +
           0.0722 * Linear(colour.blue());
}

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    // The lighter colour always goes on top, so the ratio is at least 1. For example, white on
    // black gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor RowTextColour(std::uint32_t background) {
    // Setting the alpha byte makes a plain 0xRRGGBB value opaque; ties go to black.
    const QColor back = QColor::fromRgb(static_cast<QRgb>(background | 0xFF000000u));
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    return ContrastRatio(back, black) >= ContrastRatio(back, white) ? black : white;
}

}  // namespace krd5::app
