// The configuration link's reply reader, fed over a real loopback connection (on this target's own
// address and the unit's port 4070), against a model that says what the replies of a byte stream
// are: NULs count for nothing, a line ends at CR, LF or CR LF, a line over kMaxReplyLength is
// refused, and whatever has no line end when the unit closes is no reply.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "config/ConfigConnection.h"
#include "net/Socket.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/support/Loopback.h"

namespace {

struct Outcome {
    std::optional<std::string> line;
    ReplyFault fault = ReplyFault::None;
};

std::vector<Outcome> Model(const std::string& stream) {
    std::string bytes;
    for (char c : stream)
        if (c != '\0') bytes += c;
    std::vector<Outcome> out;
    size_t start = 0;
    for (;;) {
        const size_t end = bytes.find_first_of("\r\n", start);
        const size_t length = (end == std::string::npos ? bytes.size() : end) - start;
        if (length > kMaxReplyLength) {
            out.push_back({std::nullopt, ReplyFault::TooLong});
            return out;
        }
        if (end == std::string::npos) {
            out.push_back({std::nullopt, ReplyFault::Closed});
            return out;
        }
        out.push_back({bytes.substr(start, length), ReplyFault::None});
        start = end + 1;
        if (bytes[end] == '\r' && start < bytes.size() && bytes[start] == '\n') ++start;
    }
}

uint32_t Address() {
    uint32_t a = 0;
    net::ParseAddress(testing_support::kFuzzReplyLineAddress, &a);
    return a;
}

int Listener() {
    static int fd = [] {
        net::SocketStartup();
        int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(4070);
        sa.sin_addr.s_addr = htonl(Address());
        FUZZ_CHECK(::bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 && ::listen(s, 4) == 0,
                   "cannot listen on %s:4070 (run it in a network namespace of its own)",
                   testing_support::kFuzzReplyLineAddress);
        return s;
    }();
    return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 64 * 1024) return 0;  // stays within the socket buffers, so one send carries it all
    const std::string stream(reinterpret_cast<const char*>(data), size);
    const int listener = Listener();

    net::Socket client = net::Socket::CreateTcp();
    FUZZ_CHECK(client.Connect(Address(), 4070, std::chrono::seconds(5)), "connect failed");
    const int unit = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    FUZZ_CHECK(unit >= 0, "accept failed");
    size_t sent = 0;
    while (sent < stream.size()) {
        const ssize_t n = ::send(unit, stream.data() + sent, stream.size() - sent, MSG_NOSIGNAL);
        FUZZ_CHECK(n > 0, "send failed");
        sent += static_cast<size_t>(n);
    }
    ::close(unit);

    ConfigConnection connection(std::move(client), ConfigLinkOptions{std::chrono::seconds(5), std::chrono::seconds(5)});
    const std::vector<Outcome> expected = Model(stream);
    for (size_t i = 0; i < expected.size(); ++i) {
        const std::optional<std::string> line = connection.ReadLine();
        FUZZ_CHECK(line == expected[i].line, "reply %zu: \"%s\", the model says \"%s\"", i + 1,
                   line ? fuzz::Shown(*line).c_str() : "(none)",
                   expected[i].line ? fuzz::Shown(*expected[i].line).c_str() : "(none)");
        FUZZ_CHECK(connection.lastFault() == expected[i].fault, "reply %zu: fault %d, the model says %d", i + 1,
                   static_cast<int>(connection.lastFault()), static_cast<int>(expected[i].fault));
    }
    return 0;
}
