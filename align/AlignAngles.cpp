#include "align/AlignAngles.h"

#include <limits>

namespace align {

namespace {

// The display's reduction "while v >= top: v -= m; then while v < bottom: v += m", done with
// divisions so a huge count costs nothing. In 64 bits because the counts come from the unit and the
// subtraction ahead of the reduction can leave the 32-bit range.
int64_t Reduce(int64_t v, int64_t top, int64_t bottom, int64_t m) {
    if (v >= top) v -= ((v - top) / m + 1) * m;
    if (v < bottom) v += ((bottom - v - 1) / m + 1) * m;
    return v;
}

}  // namespace

int32_t StepsModulus(int32_t steps) {
    if (steps > 0) return steps;
    if (steps == std::numeric_limits<int32_t>::min()) return 0;
    return -steps;
}

int32_t AltitudeOffset(int32_t altModulus, int32_t altReference) {
    return altReference == 90 ? -(altModulus / 4) : 0;
}

std::optional<double> AzimuthAngle(int32_t azCount, int32_t azSteps, int32_t azModulus) {
    if (azModulus <= 0) return std::nullopt;
    int64_t e = azSteps < 0 ? int64_t{azSteps} - azCount : int64_t{azCount};
    e = Reduce(e, azModulus, 0, azModulus);
    return static_cast<double>(e) / azModulus * 360.0;
}

std::optional<double> AltitudeAngle(int32_t altCount, int32_t altSteps, int32_t altModulus, int32_t altOffset) {
    if (altModulus <= 0) return std::nullopt;
    int64_t h = altSteps < 0 ? int64_t{altModulus} - altCount : int64_t{altCount};
    h -= altOffset;
    const int64_t half = altModulus / 2;
    h = Reduce(h, half, -half, altModulus);
    return static_cast<double>(h) / altModulus * 360.0;
}

}  // namespace align
