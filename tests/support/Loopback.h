#pragma once
// The loopback address of each test program. Tests connect to nothing else, and each program has an
// address of its own so that programs running at the same time never share the unit's fixed ports.

#include <cstdint>

namespace testing_support {

// The address as a number (first octet in the top byte). A test fails at once on an address outside
// the loopback range: tests never talk to anything else.
uint32_t LoopbackAddress(const char* dotted);

// A socket bound to address:port (SO_REUSEADDR) and listening; -1, with the test failed, otherwise.
int ListenOn(const char* dotted, uint16_t port, int backlog = 4);

inline constexpr const char* kSocketTestAddress = "127.0.0.2";
inline constexpr const char* kConfigLinkTestAddress = "127.0.0.3";
inline constexpr const char* kSimConfigTestAddress = "127.0.0.4";
inline constexpr const char* kSimAlignTestAddress = "127.0.0.5";
inline constexpr const char* kAlignWorkerTestAddress = "127.0.0.6";
inline constexpr const char* kAlignPageTestAddress = "127.0.0.7";
inline constexpr const char* kLoadSaveTestAddress = "127.0.0.8";
inline constexpr const char* kMainWindowTestAddress = "127.0.0.9";
inline constexpr const char* kVantorSimProgramTestAddress = "127.0.0.10";
// A second unit for the Load/Save tests: the one a configuration read elsewhere would be written to.
inline constexpr const char* kLoadSaveOtherUnitAddress = "127.0.0.20";
inline constexpr const char* kSimHostileClientsTestAddress = "127.0.0.21";
inline constexpr const char* kFuzzReplyLineAddress = "127.0.0.22";
inline constexpr const char* kKeyboardTestAddress = "127.0.0.31";
// vantorctl against stand-in units: the unit of most tests, a second one for runs on many units, and
// an address where nothing listens.
inline constexpr const char* kVantorctlTestAddress = "127.0.0.30";
inline constexpr const char* kVantorctlSecondUnitAddress = "127.0.0.33";
inline constexpr const char* kVantorctlNoUnitAddress = "127.0.0.34";
// The window's configuration files, and vantorctl reading and writing them for the same unit.
inline constexpr const char* kConfigFileWindowTestAddress = "127.0.0.35";
// The scan test's units, and a port that accepts but never answers; it scans 127.0.0.0/24 alone.
inline constexpr const char* kScanTestAddresses[] = {"127.0.0.40", "127.0.0.41", "127.0.0.44"};
inline constexpr const char* kScanTestSilentAddress = "127.0.0.43";
// Benchmarks use 127.0.0.50 and up.

}  // namespace testing_support
