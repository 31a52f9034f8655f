#pragma once
// The stand-in Vantor unit: its configuration service on TCP 4070 and its alignment service on TCP
// 4060 on one address, serving many clients at once from one event loop, with switches for latency
// and faults. Tests run it in-process on a loopback address of their own; the vantor-sim program
// wraps it.

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <asio/awaitable.hpp>

#include "sim/AlignModel.h"
#include "sim/DeviceConfig.h"
#include "sim/TcpServer.h"
#include "sim/UnitOptions.h"

namespace sim {

class Peer;

inline constexpr uint16_t kConfigPort = 4070;
inline constexpr uint16_t kAlignPort = 4060;

class Unit {
public:
    explicit Unit(UnitOptions options = {});
    ~Unit();
    Unit(const Unit&) = delete;
    Unit& operator=(const Unit&) = delete;

    // Serves both services on `address` (dotted IPv4) from a thread of its own. False, with error()
    // saying why, when the address is not one, a port cannot be bound, the state file cannot be read
    // or no thread can start.
    bool Start(const std::string& address);
    // The same in two steps, serving on the calling thread: Listen, then Run until Stop() or one of
    // `stopSignals` arrives (Run returns that signal, or 0).
    bool Listen(const std::string& address);
    int Run(const std::vector<int>& stopSignals = {});
    // Ends every connection and waits for the loop; prompt.
    void Stop();
    const std::string& error() const { return error_; }

    // Applied configuration values. SetValue takes any value without the unit's checks (see
    // DeviceConfig::Set).
    bool SetValue(const std::string& key, const std::string& value);
    std::optional<std::string> Value(const std::string& key) const;

    // The latest requests received (options.requestRecord of each service), oldest first, across all
    // connections. A configuration request is its bytes up to and including its line terminator (CR,
    // LF or CR LF), without the NULs between requests; an alignment request is "Q" or "E", or its
    // bytes up to and including its CR, or the junk byte or over-long line that was refused.
    std::vector<std::string> ConfigRequests() const;
    std::vector<std::string> AlignRequests() const;
    void ClearRequests();

    // Encoder counts the alignment service reports; Freeze holds them at fixed values.
    AlignModel::Counts EncoderCounts() const { return align_.CurrentCounts(); }
    void FreezeEncoders(int32_t az, int32_t alt) { align_.Freeze(az, alt); }
    void ReleaseEncoders() { align_.Release(); }

private:
    asio::awaitable<void> ServeConfig(Peer& peer);
    asio::awaitable<void> ServeAlign(Peer& peer);
    // Answers one configuration request; false when the connection is to end.
    asio::awaitable<bool> AnswerConfig(Peer& peer, const std::string& request, int* count,
                                       DeviceConfig::Staged& staged);
    // Answers one alignment request; a refused one (junk, too long) gets the refusal without a look.
    asio::awaitable<bool> AnswerAlign(Peer& peer, const std::string& request, int* count, bool refused = false);
    void TakeOverResolution();
    void Record(std::deque<std::string>& record, const std::string& request);
    void Log(const std::string& line);

    UnitOptions options_;
    DeviceConfig config_;
    AlignModel align_;
    std::unique_ptr<TcpServer> server_;
    std::string error_;

    mutable std::mutex mutex_;  // guards the request records and the state file
    std::deque<std::string> configRequests_;
    std::deque<std::string> alignRequests_;
};

}  // namespace sim
