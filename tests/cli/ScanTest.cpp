// vantorctl scan over a whole loopback /24: it must find exactly the stand-in units started there.
// Runs alone, since other test programs keep units on 127.0.0.x too.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "cli/RunProgram.h"
#include "sim/Unit.h"
#include "support/Loopback.h"
#include "support/TempDir.h"

using namespace std::chrono_literals;
using testing_support::ProgramResult;

namespace {

ProgramResult Vantorctl(const testing_support::TempDir& home, std::vector<std::string> args) {
    return testing_support::RunProgram(VANTORCTL_PROGRAM, args, {{"XDG_CONFIG_HOME", home.path()}, {"HOME", home.path()}});
}

class ScanTest : public ::testing::Test {
protected:
    ScanTest() {
        int n = 1;
        for (const char* address : testing_support::kScanTestAddresses) {
            units.push_back(std::make_unique<sim::Unit>());
            EXPECT_TRUE(units.back()->Start(address)) << units.back()->error();
            units.back()->SetValue("SERIALN", "VT-SCAN-" + std::to_string(n++));
        }
        // Something on the port that accepts and never answers.
        silent = testing_support::ListenOn(testing_support::kScanTestSilentAddress, 4070);
    }
    ~ScanTest() override {
        if (silent >= 0) ::close(silent);
        for (auto& u : units) u->Stop();
    }
    testing_support::TempDir home;
    std::vector<std::unique_ptr<sim::Unit>> units;
    int silent = -1;
};

TEST_F(ScanTest, FindsExactlyTheUnitsOnTheNetwork) {
    const auto start = std::chrono::steady_clock::now();
    ProgramResult r = Vantorctl(home, {"--timeout", "0.5", "scan", "127.0.0.0/24"});
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "127.0.0.40  \"VT-SCAN-1\"  \"2.13.4\"\n"
                     "127.0.0.41  \"VT-SCAN-2\"  \"2.13.4\"\n"
                     "127.0.0.44  \"VT-SCAN-3\"  \"2.13.4\"\n");
    EXPECT_NE(r.err.find("127.0.0.43: port 4070 is open but nothing answered like a unit"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("3 units answered; 254 addresses scanned"), std::string::npos) << r.err;
    // The half-second reply time-out of the silent port is most of it; generous for a loaded machine.
    EXPECT_LT(took, 10s);

    // A /31 has no network or broadcast address: both are hosts. Several networks are scanned as one.
    r = Vantorctl(home, {"--json", "scan", "127.0.0.40/31", "127.0.0.44/32", "127.0.0.44"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "{\"address\":\"127.0.0.40\",\"serialNumber\":\"VT-SCAN-1\",\"firmwareVersion\":\"2.13.4\"}\n"
                     "{\"address\":\"127.0.0.41\",\"serialNumber\":\"VT-SCAN-2\",\"firmwareVersion\":\"2.13.4\"}\n"
                     "{\"address\":\"127.0.0.44\",\"serialNumber\":\"VT-SCAN-3\",\"firmwareVersion\":\"2.13.4\"}\n");
    EXPECT_NE(r.err.find("3 addresses scanned"), std::string::npos) << r.err;
}

}  // namespace
