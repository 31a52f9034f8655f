#include "align/AlignAngles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

namespace {

using align::AltitudeAngle;
using align::AltitudeOffset;
using align::AzimuthAngle;
using align::StepsModulus;

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// The display's reduction exactly as written, with loops; only used where the loops are short.
double LoopAzimuth(int64_t count, int64_t steps, int64_t m) {
    int64_t e = steps < 0 ? steps - count : count;
    while (e >= m) e -= m;
    while (e < 0) e += m;
    return static_cast<double>(e) / static_cast<double>(m) * 360.0;
}

double LoopAltitude(int64_t count, int64_t steps, int64_t n, int64_t offset) {
    int64_t h = steps < 0 ? n - count : count;
    h -= offset;
    int64_t half = n / 2;
    while (h >= half) h -= n;
    while (h < -half) h += n;
    return static_cast<double>(h) / static_cast<double>(n) * 360.0;
}

TEST(AlignAngles, ShowsTheAnglesOfTheAlignPage) {
    enum Axis { kAz, kAlt };
    const struct {
        const char* what;
        Axis axis;
        int32_t count, steps, modulus, offset;
        double angle;
    } cases[] = {
        {"az 100", kAz, 100, 10000, 10000, 0, 3.6},
        {"az -100 wraps up", kAz, -100, 10000, 10000, 0, 356.4},
        {"az full turn", kAz, 10000, 10000, 10000, 0, 0.0},
        {"az many turns", kAz, 123456789, 10000, 10000, 0, 6789 / 10000.0 * 360.0},
        {"az reversed axis", kAz, 100, -10000, 10000, 0, 356.4},   // e = -10100, reduced to 9900
        {"az reversed, count 0", kAz, 0, -10000, 10000, 0, 0.0},  // e = -10000 reduces to 0
        {"alt 90 ref, count 0", kAlt, 0, 10000, 10000, -2500, 90.0},
        {"alt 90 ref, count 2500", kAlt, 2500, 10000, 10000, -2500, -180.0},
        {"alt 90 ref, count -2500", kAlt, -2500, 10000, 10000, -2500, 0.0},
        {"alt 90 ref, count 7500", kAlt, 7500, 10000, 10000, -2500, 0.0},
        {"alt 0 ref, count 0", kAlt, 0, 10000, 10000, 0, 0.0},
        {"alt 0 ref, count 5000", kAlt, 5000, 10000, 10000, 0, -180.0},
        {"alt 0 ref, count 4999", kAlt, 4999, 10000, 10000, 0, 4999 / 10000.0 * 360.0},
        {"alt 0 ref, count -5000", kAlt, -5000, 10000, 10000, 0, -180.0},
        {"alt reversed axis", kAlt, 100, -10000, 10000, 0, -3.6},  // h = 9900, reduced to -100
        // Odd modulus: the second loop can lift a value back to +half.
        {"alt odd, count 4999 reaches +half", kAlt, 4999, 9999, 9999, 0, 4999 / 9999.0 * 360.0},
        {"alt odd, count 5000", kAlt, 5000, 9999, 9999, 0, -4999 / 9999.0 * 360.0},
        {"alt odd, count -5000", kAlt, -5000, 9999, 9999, 0, 4999 / 9999.0 * 360.0},
        {"alt odd, count -4999", kAlt, -4999, 9999, 9999, 0, -4999 / 9999.0 * 360.0},
        {"alt odd, count 4998", kAlt, 4998, 9999, 9999, 0, 4998 / 9999.0 * 360.0},
        // Counts and steps at the ends of the range: the subtraction must not overflow.
        {"az reversed, lowest steps, highest count", kAz, kMax, -10000, 10000, 0, LoopAzimuth(kMax, -10000, 10000)},
        {"alt reversed, highest modulus, lowest count", kAlt, kMin, -kMax, kMax, 0, LoopAltitude(kMin, -kMax, kMax, 0)},
        {"alt lowest count, 90 ref", kAlt, kMin, 10000, 10000, -2500, LoopAltitude(kMin, 10000, 10000, -2500)},
    };
    for (const auto& c : cases) {
        std::optional<double> a = c.axis == kAz ? AzimuthAngle(c.count, c.steps, c.modulus)
                                                : AltitudeAngle(c.count, c.steps, c.modulus, c.offset);
        ASSERT_TRUE(a.has_value()) << c.what;
        EXPECT_NEAR(*a, c.angle, 1e-9) << c.what;
    }
}

TEST(AlignAngles, NoAngleWithoutAUsableModulus) {
    // Steps of 0 or -2147483648 give no modulus; the loops would never end and the division fails.
    EXPECT_EQ(StepsModulus(0), 0);
    EXPECT_EQ(StepsModulus(kMin), 0);
    EXPECT_EQ(StepsModulus(-10000), 10000);
    EXPECT_EQ(StepsModulus(kMax), kMax);
    EXPECT_EQ(StepsModulus(-kMax), kMax);
    for (int32_t m : {0, -1, -10000, kMin}) {
        EXPECT_FALSE(AzimuthAngle(100, 10000, m).has_value()) << m;
        EXPECT_FALSE(AltitudeAngle(100, 10000, m, 0).has_value()) << m;
    }
}

TEST(AlignAngles, AltitudeOffsetOfTheReference) {
    EXPECT_EQ(AltitudeOffset(10000, 90), -2500);
    EXPECT_EQ(AltitudeOffset(9999, 90), -2499);  // truncates toward zero
    EXPECT_EQ(AltitudeOffset(10000, 0), 0);
    EXPECT_EQ(AltitudeOffset(0, 90), 0);
}

TEST(AlignAngles, AgreesWithTheReductionLoops) {
    // Every count over several turns either way, for even, odd and tiny moduli, both signs of the
    // steps and both references: the closed form must land where the loops land.
    for (int32_t m : {1, 2, 3, 7, 360, 9999, 10000}) {
        for (int32_t sign : {1, -1}) {
            for (int32_t offset : {0, AltitudeOffset(m, 90)}) {
                for (int32_t count = -3 * m - 5; count <= 3 * m + 5; count += (m > 400 ? 7 : 1)) {
                    ASSERT_EQ(*AzimuthAngle(count, sign * m, m), LoopAzimuth(count, sign * m, m))
                        << "m " << m << " sign " << sign << " count " << count;
                    ASSERT_EQ(*AltitudeAngle(count, sign * m, m, offset), LoopAltitude(count, sign * m, m, offset))
                        << "m " << m << " sign " << sign << " offset " << offset << " count " << count;
                }
            }
        }
    }
}

}  // namespace
