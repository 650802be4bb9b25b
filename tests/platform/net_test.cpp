// The record stream's TCP client on loopback: connect results and its time
// limit, order through the send queue, the queue's size limit, a closed peer,
// the no-delay option.
#include "platform/plat_net.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <vector>

namespace {

int closed_port() {
  int port = 0;
  PlatSocket s = plat_net_listen("127.0.0.1", 0, &port);
  plat_net_close(s);
  return port;
}

TEST(Net, ConnectResults) {
  int refused = closed_port();
  const struct {
    const char* ip;
    int port;
    PlatConnectResult expected;
  } cases[] = {
      {"no address", refused, PLAT_CONNECT_BAD_ADDRESS},
      {"127.0.0.256", refused, PLAT_CONNECT_BAD_ADDRESS},
      {"", refused, PLAT_CONNECT_BAD_ADDRESS},
      {"127.0.0.1", refused, PLAT_CONNECT_FAILED},
      {"127.1", refused, PLAT_CONNECT_FAILED},  // inet_addr's short form reaches the same address
      {"127.0.0.1", 0, PLAT_CONNECT_BAD_PORT},
      {"127.0.0.1", -1, PLAT_CONNECT_BAD_PORT},
      {"127.0.0.1", 70000, PLAT_CONNECT_BAD_PORT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ip << ":" << c.port);
    PlatSocket s = 123;
    int error = -1;
    EXPECT_EQ(plat_net_connect(c.ip, c.port, 1000, &s, &error), c.expected);
    EXPECT_EQ(s, -1);
    // A refusal says so, for the caller's message.
    EXPECT_EQ(error, c.expected == PLAT_CONNECT_FAILED ? ECONNREFUSED : 0);
  }
}

// An address is the whole text: anything after it (also after a blank, which
// inet_addr would skip) makes it no address. 255.255.255.255 is an address
// (inet_addr cannot tell it from its failure); a TCP connection to it is
// refused by the system, with its reason.
TEST(Net, AnAddressIsTheWholeTextAndTheBroadcastAddressIsOne) {
  const int refused = closed_port();
  for (const char* ip : {"127.0.0.1 x", "127.0.0.1\t7000", "127.0.0.1/8", "10.0.0.7 recorder"}) {
    PlatSocket s = 123;
    EXPECT_EQ(plat_net_connect(ip, refused, 1000, &s), PLAT_CONNECT_BAD_ADDRESS) << ip;
    EXPECT_EQ(s, -1);
    int port = 0;
    EXPECT_EQ(plat_net_listen(ip, 0, &port), -1) << ip;
  }
  PlatSocket s = 123;
  int error = 0;
  EXPECT_EQ(plat_net_connect("255.255.255.255", refused, 1000, &s, &error), PLAT_CONNECT_FAILED);
  EXPECT_EQ(s, -1);
  EXPECT_NE(error, 0);
}

TEST(Net, APeerThatNeverAnswersTimesOut) {
  // A listener whose accept queue is full drops further connection requests
  // unanswered, as an address without a host does.
  int port = 0;
  PlatSocket listener = plat_net_listen("127.0.0.1", 0, &port);
  ASSERT_GE(listener, 0);
  std::vector<PlatSocket> waiting;
  PlatConnectResult r = PLAT_CONNECT_OK;
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < 8 && r == PLAT_CONNECT_OK; i++) {
    PlatSocket s = -1;
    t0 = std::chrono::steady_clock::now();
    r = plat_net_connect("127.0.0.1", port, 300, &s);
    if (r == PLAT_CONNECT_OK) waiting.push_back(s);
  }
  double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_EQ(r, PLAT_CONNECT_TIMED_OUT);
  EXPECT_GE(waited, 0.29);
  EXPECT_LT(waited, 2.0);
  for (PlatSocket s : waiting) plat_net_close(s);
  plat_net_close(listener);
}

struct Connection {
  PlatSocket listener = -1, client = -1, server = -1;
  explicit Connection(int receive_buffer = 0) {
    int port = 0;
    listener = plat_net_listen("127.0.0.1", 0, &port);
    if (receive_buffer) setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    if (plat_net_connect("127.0.0.1", port, 1000, &client) != PLAT_CONNECT_OK) return;
    server = plat_net_accept(listener);
  }
  ~Connection() {
    plat_net_close(client);
    plat_net_close(server);
    plat_net_close(listener);
  }
};

TEST(Net, RecordsKeepTheirOrderThroughTheQueueAndTheQueueGoesOutAtTheEnd) {
  Connection c(4096);
  ASSERT_GE(c.server, 0);
  // The recorder starts reading only when records wait in the queue.
  std::string received;
  std::atomic<bool> go{false};
  std::thread reader([&] {
    while (!go) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    char buffer[65536];
    long n;
    while ((n = plat_net_recv(c.server, buffer, sizeof buffer)) > 0) received.append(buffer, size_t(n));
  });
  std::string sent;
  size_t most_queued = 0;
  // Records until the kernel's buffers are full and the queue holds some,
  // then a few thousand more.
  int extra = 2000;
  for (int i = 0; i < 200000 && extra > 0; i++) {
    if (plat_net_queued(c.client) > 0) extra--;
    std::string record = "record " + std::to_string(i) + std::string(size_t(i % 97), '.') + "\n";
    record.push_back('\0');
    if (!plat_net_send(c.client, record.data(), record.size())) {
      go = true;
      reader.join();
      FAIL() << "send " << i << " failed";
    }
    sent += record;
    most_queued = std::max(most_queued, plat_net_queued(c.client));
  }
  go = true;
  EXPECT_GT(most_queued, 0u) << "the queue was used";
  EXPECT_TRUE(plat_net_flush(c.client, 2000));
  EXPECT_EQ(plat_net_queued(c.client), 0u);
  plat_net_close(c.client);
  c.client = -1;
  reader.join();
  EXPECT_TRUE(received == sent) << received.size() << " of " << sent.size() << " bytes";
}

TEST(Net, AQueueAboveOneMebibyteFailsTheStream) {
  Connection c(4096);
  ASSERT_GE(c.server, 0);
  std::string chunk(65536, 'x');
  bool ok = true;
  size_t queued_before = 0;
  int sends = 0;
  for (; ok && sends < 2000; sends++) {
    queued_before = plat_net_queued(c.client);
    ok = plat_net_send(c.client, chunk.data(), chunk.size());
  }
  EXPECT_FALSE(ok);
  EXPECT_GT(queued_before + chunk.size(), PLAT_NET_MAX_QUEUED) << "failed by the size rule after " << sends << " sends";
  EXPECT_LE(plat_net_queued(c.client), PLAT_NET_MAX_QUEUED);
  EXPECT_EQ(plat_net_failure(c.client), PLAT_NET_QUEUE_FULL);
}

TEST(Net, APeerThatTakesNothingForTwoSecondsIsAStall) {
  Connection c(4096);
  ASSERT_GE(c.server, 0);
  EXPECT_EQ(plat_net_failure(c.client), PLAT_NET_OK);
  // Fill the kernel's buffers, then wait out the stall time.
  std::string chunk(4096, 'x');
  while (plat_net_queued(c.client) == 0 && plat_net_send(c.client, chunk.data(), chunk.size())) {
  }
  ASSERT_GT(plat_net_queued(c.client), 0u);
  // A small record every 10 ms until the stream fails (within 2 s and a bit).
  auto t0 = std::chrono::steady_clock::now();
  while (plat_net_send(c.client, "x", 1) && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(5))
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(plat_net_failure(c.client), PLAT_NET_STALLED);
}

TEST(Net, APeerThatClosesFailsASendSoon) {
  Connection c;
  ASSERT_GE(c.server, 0);
  plat_net_close(c.server);
  c.server = -1;
  const char record[] = "1\t0.00\t0.00\t0.0\t0.0\t0\t0\t0\t1\n";
  int sends = 0;
  while (sends < 100 && plat_net_send(c.client, record, sizeof record)) {
    sends++;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_LT(sends, 100);
  // The peer's close answers the next bytes with a reset: either is the peer's doing.
  PlatNetFailure why = plat_net_failure(c.client);
  EXPECT_TRUE(why == PLAT_NET_CLOSED || why == PLAT_NET_RESET) << why;
}

TEST(Net, APeerThatResetsTheStreamIsAReset) {
  Connection c;
  ASSERT_GE(c.server, 0);
  // Closing with unread bytes, or with a zero linger time, sends a reset.
  linger hard = {1, 0};
  setsockopt(c.server, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  plat_net_close(c.server);
  c.server = -1;
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const char record[] = "1\t0.00\t0.00\t0.0\t0.0\t0\t0\t0\t1\n";
  int sends = 0;
  while (sends < 100 && plat_net_send(c.client, record, sizeof record)) sends++;
  EXPECT_LT(sends, 100);
  EXPECT_EQ(plat_net_failure(c.client), PLAT_NET_RESET);
}

TEST(Net, NoDelayOption) {
  Connection c;
  ASSERT_GE(c.client, 0);
  for (bool on : {true, false}) {
    ASSERT_TRUE(plat_net_set_no_delay(c.client, on));
    int value = -1;
    socklen_t len = sizeof value;
    ASSERT_EQ(getsockopt(c.client, IPPROTO_TCP, TCP_NODELAY, &value, &len), 0);
    EXPECT_EQ(value != 0, on);
  }
}

}  // namespace
