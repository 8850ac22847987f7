#pragma once
// A TCP relay on 127.0.0.1 that adds a round-trip time and nothing else: every connection it
// accepts is joined to TargetPort, and each direction hands its bytes on half the round trip after
// they arrived. The bytes wait in a queue of their own per direction, read as soon as they come and
// unbounded, so the link keeps the throughput of loopback and only gains latency (the kernel here
// has no netem to do this).

#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

class TDelayRelay {
public:
  using TClock = std::chrono::steady_clock;

  TDelayRelay(int TargetPort, std::chrono::microseconds RoundTrip)
      : FTargetPort(TargetPort), FDelay(RoundTrip / 2), FListen(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in Address = Loopback(0);
    socklen_t Length = sizeof Address;
    if (FListen >= 0 && ::bind(FListen, reinterpret_cast<sockaddr*>(&Address), sizeof Address) == 0 &&
        ::listen(FListen, 16) == 0 && ::getsockname(FListen, reinterpret_cast<sockaddr*>(&Address), &Length) == 0)
      FPort = ntohs(Address.sin_port);
    FAcceptor = std::thread([this] { AcceptLoop(); });
  }

  ~TDelayRelay() {
    ::shutdown(FListen, SHUT_RDWR); // ends the accept loop
    FAcceptor.join();
    ::close(FListen);
    for (std::thread& T : FConnections)
      T.join();
  }

  TDelayRelay(const TDelayRelay&) = delete;
  TDelayRelay& operator=(const TDelayRelay&) = delete;

  // 0 when the relay could not listen.
  int Port() const { return FPort; }

private:
  struct TChunk {
    TClock::time_point Due;
    std::vector<char> Bytes; // empty: the sender closed its side
  };

  static sockaddr_in Loopback(int Port) {
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    Address.sin_port = htons(Port);
    return Address;
  }

  // Small writes leave at once: the relay's own sockets add no delay of their own.
  static void NoDelay(int Fd) {
    const int On = 1;
    ::setsockopt(Fd, IPPROTO_TCP, TCP_NODELAY, &On, sizeof On);
  }

  void AcceptLoop() {
    for (int Client; (Client = ::accept(FListen, nullptr, nullptr)) >= 0;)
      FConnections.emplace_back([this, Client] { Join(Client); });
  }

  // One connection, until both sides have closed.
  void Join(int Client) {
    const int Target = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in Address = Loopback(FTargetPort);
    if (Target >= 0 && ::connect(Target, reinterpret_cast<const sockaddr*>(&Address), sizeof Address) == 0) {
      NoDelay(Client);
      NoDelay(Target);
      std::thread Back([this, Target, Client] { Forward(Target, Client); });
      Forward(Client, Target);
      Back.join();
    }
    if (Target >= 0)
      ::close(Target);
    ::close(Client);
  }

  // One direction: this thread reads and stamps, a second one writes each chunk when it is due.
  void Forward(int From, int To) const {
    std::mutex Lock;
    std::condition_variable Arrived;
    std::deque<TChunk> Queue;
    std::thread Writer([&] {
      bool Failed = false;
      for (;;) {
        std::unique_lock Guard(Lock);
        Arrived.wait(Guard, [&Queue] { return !Queue.empty(); });
        TChunk Chunk = std::move(Queue.front());
        Queue.pop_front();
        Guard.unlock();
        std::this_thread::sleep_until(Chunk.Due);
        if (Chunk.Bytes.empty()) {
          ::shutdown(To, SHUT_WR);
          return;
        }
        for (size_t Done = 0; !Failed && Done < Chunk.Bytes.size();) {
          const ssize_t N = ::write(To, Chunk.Bytes.data() + Done, Chunk.Bytes.size() - Done);
          Failed = N <= 0;
          Done += N > 0 ? size_t(N) : 0;
        }
        if (Failed) // the receiver is gone: stop reading for it, drain to the end mark
          ::shutdown(From, SHUT_RD);
      }
    });
    std::vector<char> Buffer(1 << 20);
    for (;;) {
      const ssize_t N = ::read(From, Buffer.data(), Buffer.size());
      TChunk Chunk{TClock::now() + FDelay, N > 0 ? std::vector<char>(Buffer.begin(), Buffer.begin() + N) : std::vector<char>()};
      {
        std::lock_guard Guard(Lock);
        Queue.push_back(std::move(Chunk));
      }
      Arrived.notify_one();
      if (N <= 0)
        break;
    }
    Writer.join();
  }

  int FTargetPort;
  std::chrono::microseconds FDelay;
  int FListen;
  int FPort = 0;
  std::thread FAcceptor;
  std::vector<std::thread> FConnections; // touched by the accept loop only, until it has ended
};
