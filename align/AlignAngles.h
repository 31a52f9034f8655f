#pragma once
// The two axis angles the Align page shows, computed from the unit's encoder counts.

#include <cstdint>
#include <optional>

namespace align {

// The positive modulus for an axis with `steps` encoder steps (the sign only says which way the
// axis counts). 0 when there is no usable modulus: steps 0, or -2147483648 whose size does not fit.
int32_t StepsModulus(int32_t steps);

// The altitude count offset for a reference of 90 degrees (the count 0 then reads +90) or 0 degrees.
int32_t AltitudeOffset(int32_t altModulus, int32_t altReference);

// Azimuth in degrees, 0 <= a < 360, from the count, the steps setting (only its sign and, when
// negative, its value are used) and the modulus M. No angle when M is not above 0.
std::optional<double> AzimuthAngle(int32_t azCount, int32_t azSteps, int32_t azModulus);

// Altitude in degrees, about -180 <= a < 180 (an odd modulus can reach +half), from the count, the
// sign of the steps setting, the modulus N and the offset. No angle when N is not above 0.
std::optional<double> AltitudeAngle(int32_t altCount, int32_t altSteps, int32_t altModulus, int32_t altOffset);

}  // namespace align
