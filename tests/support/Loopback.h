#pragma once
// The loopback address of each test program. Tests connect to nothing else, and each program has an
// address of its own so that programs running at the same time never share the unit's fixed ports.

namespace testing_support {

inline constexpr const char* kSocketTestAddress = "127.0.0.2";
inline constexpr const char* kConfigLinkTestAddress = "127.0.0.3";
inline constexpr const char* kSimConfigTestAddress = "127.0.0.4";
inline constexpr const char* kSimAlignTestAddress = "127.0.0.5";
inline constexpr const char* kAlignWorkerTestAddress = "127.0.0.6";
inline constexpr const char* kAlignPageTestAddress = "127.0.0.7";
inline constexpr const char* kLoadSaveTestAddress = "127.0.0.8";
inline constexpr const char* kMainWindowTestAddress = "127.0.0.9";
inline constexpr const char* kVantorSimProgramTestAddress = "127.0.0.10";
// Benchmarks use 127.0.0.50 and up.

}  // namespace testing_support
