/*
 * Simulates the alignment service behind one mutex. Handle parses each request with the Integer,
 * Real and Space readers, then either stores encoder steps, the altitude reference or a star, or
 * answers with encoder counts or an error estimate. Counts follow the time since construction
 * unless Freeze pins them. CountsLocked and ErrorText take no lock themselves and rely on their
 * callers holding mutex_.
 */
#include "sim/AlignModel.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace sim {

namespace {

// One azimuth revolution in this many seconds, and an altitude swing of this period: slow enough to
// follow, fast enough that every poll shows a change.
constexpr double kAzPeriodSeconds = 120.0;
constexpr double kAltPeriodSeconds = 90.0;

// Reads a signed decimal from the front of text and consumes it; a leading '+', a leading space or
// an overflow fails and leaves text unchanged.
std::optional<int64_t> Integer(std::string_view& text) {
    int64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc()) return std::nullopt;
    text.remove_prefix(static_cast<size_t>(end - text.data()));
    return v;
}

// Works like Integer, but for a real number; the isfinite check refuses the "inf" and "nan" that
// from_chars accepts.
std::optional<double> Real(std::string_view& text) {
    double v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || !std::isfinite(v)) return std::nullopt;
    text.remove_prefix(static_cast<size_t>(end - text.data()));
    return v;
}

// Consumes exactly one space, so two spaces between arguments make the next read fail.
bool Space(std::string_view& text) {
    if (text.empty() || text[0] != ' ') return false;
    text.remove_prefix(1);
    return true;
}

double Radians(double degrees) { return degrees * M_PI / 180.0; }

}  // namespace

AlignModel::AlignModel() : start_(std::chrono::steady_clock::now()) {}

void AlignModel::Freeze(int32_t az, int32_t alt) {
    std::lock_guard lock(mutex_);
    frozen_ = true;
    frozenCounts_ = {az, alt};
}

void AlignModel::Release() {
    std::lock_guard lock(mutex_);
    frozen_ = false;
}

// A zero or negative value keeps that axis's previous resolution.
void AlignModel::SetResolution(int64_t az, int64_t alt) {
    std::lock_guard lock(mutex_);
    if (az > 0) configAzRes_ = az;
    if (alt > 0) configAltRes_ = alt;
}

AlignModel::Counts AlignModel::CurrentCounts() const {
    std::lock_guard lock(mutex_);
    return CountsLocked();
}

AlignModel::Counts AlignModel::CountsLocked() const {
    if (frozen_) return frozenCounts_;
    auto resolution = [](int64_t steps, int64_t configured) {
        // Example: with no R request and no SetResolution call, azimuth uses 10000; after "R-4096
        // 2048", azimuth uses 4096.
        int64_t r = steps != 0 ? std::llabs(steps) : configured;
        return r > 0 && r <= (int64_t{1} << 31) ? r : int64_t{10000};
    };
    const int64_t azRes = resolution(azSteps_, configAzRes_);
    const int64_t altRes = resolution(altSteps_, configAltRes_);
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    const double turns = t / kAzPeriodSeconds;
    // At t = 30 s, turns is 0.25, so az is 2500 of 10000; the modulo maps a product that rounds up
    // to azRes back to 0.
    const int64_t az = static_cast<int64_t>((turns - std::floor(turns)) * static_cast<double>(azRes)) % azRes;
    // Altitude swings between -altRes/8 and +altRes/8; at t = 22.5 s the sine is 1, which gives
    // 1250 for a resolution of 10000.
    const double swing = static_cast<double>(altRes) / 8.0 * std::sin(2.0 * M_PI * t / kAltPeriodSeconds);
    return {static_cast<int32_t>(az), static_cast<int32_t>(std::lround(swing))};
}

std::string AlignModel::ErrorText() const {
    if (!stars_[0].set || !stars_[1].set) return kNotAligned;
    // The mount's small build errors weigh more the closer together the two stars are.
    const Star& a = stars_[0];
    const Star& b = stars_[1];
    double cosSep = std::sin(Radians(a.decDegrees)) * std::sin(Radians(b.decDegrees)) +
                    std::cos(Radians(a.decDegrees)) * std::cos(Radians(b.decDegrees)) *
                        std::cos(Radians(a.raDegrees - b.raDegrees));
    // Clamped so that rounding just past ±1 cannot make acos return NaN.
    double separation = std::acos(std::fmax(-1.0, std::fmin(1.0, cosSep)));
    // Stars 90° apart give 3.6'; the 0.05 floor caps the result at 49.2'.
    double arcminutes = 1.2 + 2.4 / std::fmax(std::sin(separation), 0.05);
    char text[32];
    std::snprintf(text, sizeof text, "%.1f'", arcminutes);
    return text;
}

std::string AlignModel::Handle(std::string_view request) {
    std::lock_guard lock(mutex_);
    if (request == "Q") {
        Counts c = CountsLocked();
        return std::to_string(c.az) + " " + std::to_string(c.alt);
    }
    if (request == "E") return ErrorText();
    if (request.empty()) return kRefused;
    const char command = request[0];
    std::string_view args = request.substr(1);
    switch (command) {
    case 'R': {
        auto az = Integer(args);
        if (!az || !Space(args)) return kRefused;
        auto alt = Integer(args);
        // Both counts must be signed, nonzero values; only their magnitude later becomes the
        // resolution.
        if (!alt || !args.empty() || *az == 0 || *alt == 0) return kRefused;
        azSteps_ = *az;
        altSteps_ = *alt;
        return kOk;
    }
    case 'I':
        if (args != "0 0") return kRefused;
        initialised_ = true;
        stars_[0] = stars_[1] = Star{};
        return "*";  // ready for the altitude reference
    case 'T': {
        auto degrees = Integer(args);
        if (!degrees || !args.empty() || (*degrees != 0 && *degrees != 90)) return kRefused;
        altReference_ = static_cast<int>(*degrees);
        return kOk;
    }
    case 'A': {
        auto star = Integer(args);
        if (!star || (*star != 0 && *star != 1) || !Space(args)) return kRefused;
        auto ra = Real(args);
        if (!ra || !Space(args)) return kRefused;
        auto dec = Real(args);
        if (!dec || !args.empty() || *ra < 0 || *ra >= 360 || *dec < -90 || *dec > 90) return kRefused;
        stars_[*star] = Star{true, *ra, *dec};
        return kOk;
    }
    default:
        return kRefused;
    }
}

}  // namespace sim
