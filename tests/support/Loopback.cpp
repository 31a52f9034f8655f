/*
 * Turns a dotted address into a number and opens listening TCP sockets for tests. When an address
 * is not loopback or binding fails, it fails the running test through gtest rather than throwing.
 */
#include "support/Loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "net/Socket.h"

namespace testing_support {

uint32_t LoopbackAddress(const char* dotted) {
    uint32_t a = 0;
    if (!net::ParseAddress(dotted, &a) || (a >> 24) != 127) {
        ADD_FAILURE() << dotted << " is not a loopback address";
        // Carries on with an address whose top byte is 127, so the caller still binds to loopback.
        return 0x7F000001;
    }
    return a;
}

int ListenOn(const char* dotted, uint16_t port, int backlog) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(LoopbackAddress(dotted));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(fd, backlog) != 0) {
        ADD_FAILURE() << "cannot listen on " << dotted << ":" << port;
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace testing_support
