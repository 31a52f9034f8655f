#pragma once
// The stand-in unit's alignment service: two encoders on a slow, smooth slew (or frozen for tests),
// the encoder steps, the altitude reference and the two alignment stars it is told, and an alignment
// error worked out from those stars. Safe to use from several connections at once.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace sim {

class AlignModel {
public:
    AlignModel();

    // Answers one request, given without its CR: "Q", "E", "R<az> <alt>", "I0 0", "T<degrees>",
    // "A<star> <ra> <dec>". The reply comes without terminator.
    std::string Handle(std::string_view request);

    struct Counts {
        int32_t az;
        int32_t alt;
    };
    Counts CurrentCounts() const;

    // Holds the encoders at these counts until Release().
    void Freeze(int32_t az, int32_t alt);
    void Release();

    // Counts per revolution of each axis, from the configuration, for as long as no R request gave
    // the steps.
    void SetResolution(int64_t az, int64_t alt);

    static constexpr const char* kOk = "OK";
    static constexpr const char* kRefused = "?";
    static constexpr const char* kNotAligned = "not aligned";

private:
    struct Star {
        bool set = false;
        double raDegrees = 0;
        double decDegrees = 0;
    };

    Counts CountsLocked() const;
    std::string ErrorText() const;

    mutable std::mutex mutex_;
    std::chrono::steady_clock::time_point start_;
    bool frozen_ = false;
    Counts frozenCounts_{0, 0};
    int64_t configAzRes_ = 10000;
    int64_t configAltRes_ = 10000;
    int64_t azSteps_ = 0;  // from R; 0 until told
    int64_t altSteps_ = 0;
    int altReference_ = 90;
    bool initialised_ = false;
    Star stars_[2];
};

}  // namespace sim
