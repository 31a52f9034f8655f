#pragma once
// The stand-in Vantor unit: its configuration service on TCP 4070 and its alignment service on TCP
// 4060 on one address, serving several clients at once, with switches for latency and faults. Tests
// run it in-process on a loopback address of their own; the vantor-sim program wraps it.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sim/AlignModel.h"
#include "sim/DeviceConfig.h"
#include "sim/TcpServer.h"
#include "sim/UnitOptions.h"

namespace sim {

inline constexpr uint16_t kConfigPort = 4070;
inline constexpr uint16_t kAlignPort = 4060;

class Unit {
public:
    explicit Unit(UnitOptions options = {});
    ~Unit();
    Unit(const Unit&) = delete;
    Unit& operator=(const Unit&) = delete;

    // Serves both services on `address` (dotted IPv4). False, with error() saying why, when the
    // address is not one or a port cannot be bound, or the state file cannot be read.
    bool Start(const std::string& address);
    // Ends every connection and waits for all threads; prompt.
    void Stop();
    const std::string& error() const { return error_; }

    // Applied configuration values. SetValue takes any value without the unit's checks (see
    // DeviceConfig::Set).
    bool SetValue(const std::string& key, const std::string& value);
    std::optional<std::string> Value(const std::string& key) const;

    // Requests received, oldest first, across all connections. A configuration request is its bytes
    // up to and including its line terminator (CR, LF or CR LF), without the NULs between requests;
    // an alignment request is "Q" or "E", or its bytes up to and including its CR.
    std::vector<std::string> ConfigRequests() const;
    std::vector<std::string> AlignRequests() const;
    void ClearRequests();

    // Encoder counts the alignment service reports; Freeze holds them at fixed values.
    AlignModel::Counts EncoderCounts() const { return align_.CurrentCounts(); }
    void FreezeEncoders(int32_t az, int32_t alt) { align_.Freeze(az, alt); }
    void ReleaseEncoders() { align_.Release(); }

private:
    void ServeConfig(Peer& peer);
    void ServeAlign(Peer& peer);
    // Answers one configuration request; false when the connection is to end.
    bool AnswerConfig(Peer& peer, const std::string& request, int* count, DeviceConfig::Staged& staged);
    bool AnswerAlign(Peer& peer, const std::string& request, int* count);
    void TakeOverResolution();
    void Log(const std::string& line);

    UnitOptions options_;
    DeviceConfig config_;
    AlignModel align_;
    TcpServer configServer_;
    TcpServer alignServer_;
    std::string error_;

    mutable std::mutex mutex_;  // guards the request lists and the state file
    std::vector<std::string> configRequests_;
    std::vector<std::string> alignRequests_;
};

}  // namespace sim
