// A Wayland proxy that passes one client's connection through to the compositor and, when told
// so on standard input, sends the client an xdg_toplevel.close event, as a compositor does when
// the user closes a window. A headless compositor has no input devices, so nobody could close
// the window otherwise.
//
// usage: wayland-close-proxy COMPOSITOR_SOCKET PROXY_SOCKET
//   Socket names are relative to XDG_RUNTIME_DIR. A line "close ID" on standard input sends the
//   close event to the client's xdg_toplevel object ID; "ping ID" sends an xdg_wm_base.ping to
//   its xdg_wm_base object ID, as a compositor does at any time to see that a client is alive.

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t maxFds = 28; // libwayland's limit per message batch
constexpr std::uint32_t closeOpcode = 1;
constexpr std::uint32_t pingOpcode = 0;
constexpr std::uint32_t pingSerial = 4711;

[[noreturn]] void Die(const char* what) {
    std::perror(what);
    std::exit(1);
}

sockaddr_un AddressOf(const char* name) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime)
        Die("XDG_RUNTIME_DIR");
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s/%s", runtime, name);
    return address;
}

// Bytes and the file descriptors that came with them.
struct Chunk {
    std::vector<char> bytes;
    std::vector<int> fds;
};

// Reads what is there; an empty result means the other side has gone.
Chunk Receive(int socket) {
    Chunk chunk;
    chunk.bytes.resize(65536);
    char control[CMSG_SPACE(maxFds * sizeof(int))];
    iovec vector{chunk.bytes.data(), chunk.bytes.size()};
    msghdr message{};
    message.msg_iov = &vector;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t got = recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
    if (got < 0)
        Die("recvmsg");
    chunk.bytes.resize(static_cast<std::size_t>(got));
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header))
        if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS) {
            const std::size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            const auto* fds = reinterpret_cast<const int*>(CMSG_DATA(header));
            chunk.fds.insert(chunk.fds.end(), fds, fds + count);
        }
    return chunk;
}

void Send(int socket, const char* bytes, std::size_t size, std::vector<int>& fds) {
    char control[CMSG_SPACE(maxFds * sizeof(int))] = {};
    iovec vector{const_cast<char*>(bytes), size};
    msghdr message{};
    message.msg_iov = &vector;
    message.msg_iovlen = 1;
    if (!fds.empty()) {
        message.msg_control = control;
        message.msg_controllen = CMSG_SPACE(fds.size() * sizeof(int));
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(fds.size() * sizeof(int));
        std::memcpy(CMSG_DATA(header), fds.data(), fds.size() * sizeof(int));
    }
    while (size > 0) {
        const ssize_t sent = sendmsg(socket, &message, MSG_NOSIGNAL);
        if (sent < 0)
            Die("sendmsg");
        size -= static_cast<std::size_t>(sent);
        vector.iov_base = static_cast<char*>(vector.iov_base) + sent;
        vector.iov_len = size;
        message.msg_control = nullptr;
        message.msg_controllen = 0;
    }
    for (const int fd : fds)
        close(fd);
    fds.clear();
}

// The length of the whole messages at the start of a compositor's byte stream: an event may
// only be slipped in between two of them.
std::size_t WholeMessages(const std::vector<char>& stream) {
    std::size_t offset = 0;
    while (stream.size() - offset >= 8) {
        std::uint32_t sizeAndOpcode;
        std::memcpy(&sizeAndOpcode, stream.data() + offset + 4, 4);
        const std::size_t size = sizeAndOpcode >> 16;
        if (size < 8 || stream.size() - offset < size)
            break;
        offset += size;
    }
    return offset;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s COMPOSITOR_SOCKET PROXY_SOCKET\n", argv[0]);
        return 2;
    }
    const sockaddr_un upstreamAddress = AddressOf(argv[1]);
    const sockaddr_un listenAddress = AddressOf(argv[2]);

    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    unlink(listenAddress.sun_path);
    if (bind(listener, reinterpret_cast<const sockaddr*>(&listenAddress), sizeof listenAddress) ||
        listen(listener, 1))
        Die("listen");
    const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0)
        Die("accept");
    const int compositor = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connect(compositor, reinterpret_cast<const sockaddr*>(&upstreamAddress),
                sizeof upstreamAddress))
        Die("connect");

    std::vector<char> events;  // from the compositor, not yet passed on
    std::vector<int> eventFds; // their descriptors
    std::string commands;      // from standard input
    bool inputOpen = true;
    for (;;) {
        pollfd fds[3] = {{client, POLLIN, 0}, {compositor, POLLIN, 0}, {0, POLLIN, 0}};
        if (poll(fds, inputOpen ? 3 : 2, -1) < 0)
            Die("poll");
        if (fds[0].revents) {
            Chunk chunk = Receive(client);
            if (chunk.bytes.empty())
                return 0;
            Send(compositor, chunk.bytes.data(), chunk.bytes.size(), chunk.fds);
        }
        if (fds[1].revents) {
            Chunk chunk = Receive(compositor);
            if (chunk.bytes.empty())
                return 0;
            events.insert(events.end(), chunk.bytes.begin(), chunk.bytes.end());
            eventFds.insert(eventFds.end(), chunk.fds.begin(), chunk.fds.end());
            const std::size_t whole = WholeMessages(events);
            if (whole > 0) {
                Send(client, events.data(), whole, eventFds);
                events.erase(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(whole));
            }
        }
        if (inputOpen && fds[2].revents) {
            char buffer[256];
            const ssize_t got = read(0, buffer, sizeof buffer);
            if (got <= 0)
                inputOpen = false;
            else
                commands.append(buffer, static_cast<std::size_t>(got));
        }
        // Between two whole events, an event of our own can go in.
        std::size_t end;
        while (events.empty() && (end = commands.find('\n')) != std::string::npos) {
            const std::string line = commands.substr(0, end);
            commands.erase(0, end + 1);
            unsigned long id = 0;
            std::vector<int> none;
            if (std::sscanf(line.c_str(), "close %lu", &id) == 1) {
                const std::uint32_t message[2] = {static_cast<std::uint32_t>(id),
                                                  (8u << 16) | closeOpcode};
                Send(client, reinterpret_cast<const char*>(message), sizeof message, none);
            } else if (std::sscanf(line.c_str(), "ping %lu", &id) == 1) {
                const std::uint32_t message[3] = {static_cast<std::uint32_t>(id),
                                                  (12u << 16) | pingOpcode, pingSerial};
                Send(client, reinterpret_cast<const char*>(message), sizeof message, none);
            }
        }
    }
}
