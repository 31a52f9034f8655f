#pragma once
// How the stand-in unit behaves: reply latency and the faults it can be told to show.

#include <chrono>
#include <functional>
#include <string>

namespace sim {

struct UnitOptions {
    // Configuration service (port 4070).
    std::chrono::milliseconds configLatency{0};  // pause before each reply
    // Answer this many requests of each connection, then carry out the next one but close the
    // connection instead of answering it (as a unit that restarts). -1: never.
    int configCloseAfter = -1;
    // Answer this many requests of each connection, then keep reading without answering. -1: never.
    int configSilentAfter = -1;
    bool configCrLf = false;      // end replies with CR LF instead of CR
    int configLongReply = 0;      // when > 0, every get reply is this many characters
    bool configGarbage = false;   // every get reply is a text no field can take

    // Alignment service (port 4060).
    std::chrono::milliseconds alignLatency{0};
    int alignSilentAfter = -1;    // answer this many requests per connection, then nothing
    int alignDropAfter = -1;      // answer this many requests per connection, then close it
    bool alignSplitReplies = false;  // send each reply in two parts with a pause between
    std::chrono::milliseconds alignSplitPause{50};
    // Requests that start with one of these letters are never answered ("A": a unit that takes the
    // star but never acknowledges it).
    std::string alignIgnore;

    // When set, the applied configuration is read from this file at start and written to it at
    // every "set CONFIGURE".
    std::string stateFile;

    // Receives one line per request served; may be called from several threads at once.
    std::function<void(const std::string&)> log;

    // Serving: clients at once over both services; one more is accepted and closed at once.
    int maxConnections = 256;
    // The latest requests kept for ConfigRequests() and AlignRequests(), per service; 0 keeps none.
    size_t requestRecord = 4096;
};

}  // namespace sim
