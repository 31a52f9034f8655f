#pragma once
// What the Align page and the alignment worker share: the request machine's state, the queued
// request, the parameters of the requests, and what the unit has answered so far. It outlives any
// one connection; only the calls that say so reset parts of it.

#include <cstdint>

namespace align {

// States of the request machine, as numbered on the wire protocol's side (there is no 6).
enum AlignState : int32_t {
    kStartAlign = 0,
    kSendSteps = 1,
    kInitAlign = 2,
    kPoll = 3,
    kSendAltReference = 4,
    kAlignStar = 5,
    kQueryError = 7,
};

inline constexpr int32_t kNoPendingState = -1;

struct AlignLinkState {
    int32_t state = kPoll;
    int32_t pendingState = kNoPendingState;  // entered at the next position reply

    // Parameters of the requests, written before the request is queued.
    int32_t azSteps = 10000;       // sent in R, sign included
    int32_t altSteps = 10000;      // sent in R, sign included
    int32_t altReference = 90;     // sent in T: 0 or 90
    int32_t azModulus = 10000;     // used by the angle display
    int32_t altModulus = 10000;    // used by the angle display
    int32_t altOffset = 0;         // used by the angle display
    int32_t starNumber = 0;        // 0 for star I, 1 for star II
    double starRaDegrees = 0.0;
    double starDecDegrees = 0.0;

    // What the unit has answered.
    bool initialAlignDone = false;  // a T message was acknowledged at least once; never cleared
    uint32_t alignedStars = 0;      // bit 0 star I, bit 1 star II acknowledged
    bool positionSeen = false;      // a position reply arrived on the current connection
    int32_t lastAzCount = 0;
    int32_t lastAltCount = 0;
};

}  // namespace align
