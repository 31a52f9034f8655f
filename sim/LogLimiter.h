#pragma once
// Keeps a log from growing without bound under a flood of requests: a burst of lines goes out at
// once, after that lines go out at a steady rate and the rest are counted instead of written. The
// next line that goes out is preceded by the count.

#include <chrono>
#include <cstdint>

namespace sim {

class LogLimiter {
public:
    using Clock = std::chrono::steady_clock;

    LogLimiter(int burst, int perSecond) : burst_(burst), perSecond_(perSecond), tokens_(burst) {}

    // Whether a line may go out at `now`. When it may, *leftOut is the number of lines left out
    // since the last one that went out.
    bool Allow(Clock::time_point now, uint64_t* leftOut) {
        if (started_) {
            const double seconds = std::chrono::duration<double>(now - last_).count();
            if (seconds > 0) tokens_ = tokens_ + seconds * perSecond_ > burst_ ? burst_ : tokens_ + seconds * perSecond_;
        }
        started_ = true;
        last_ = now;
        if (tokens_ < 1) {
            ++leftOut_;
            return false;
        }
        tokens_ -= 1;
        *leftOut = leftOut_;
        leftOut_ = 0;
        return true;
    }

    // Lines left out since the last one that went out, counted as reported.
    uint64_t TakeLeftOut() {
        const uint64_t n = leftOut_;
        leftOut_ = 0;
        return n;
    }

private:
    const double burst_;
    const double perSecond_;
    double tokens_;
    bool started_ = false;
    Clock::time_point last_{};
    uint64_t leftOut_ = 0;
};

}  // namespace sim
