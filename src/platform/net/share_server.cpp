// The server's thread: one Boost.Asio context on a thread of its own, Boost.Beast for HTTP
// and WebSocket. Everything below runs on that thread, except Start, Stop and Wake, which
// the program's thread calls; the two meet only in the hub (share_hub.h).
//
// [SECTION] The server's record
// [SECTION] A page's stream
// [SECTION] A request
// [SECTION] Taking a frame
// [SECTION] Start and stop
#include <utility>  // before Asio, whose awaitable.hpp uses std::exchange without it

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <thread>

#include "platform/net/share.h"
#include "platform/net/share_hub.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

using Message = std::shared_ptr<const std::string>;
class Stream;

// [SECTION] The server's record
struct Server {
  // What the pages have been sent: the screen, its palette and the panel.
  std::vector<uint8_t> Mirror = std::vector<uint8_t>(size_t{ScreenWidth} * ScreenHeight);
  uint32_t Palette[ComposedColours] = {};
  int Panel[4] = {0, 0, -1, -1};
  Message Whole;  // the whole screen for a page that comes, made once per change
  int Connections = 0;
  std::map<std::string, int> PerAddress;
  std::vector<std::weak_ptr<Stream>> Streams;
  std::string Address;
  int Port = 0;
  // Declared after what the connections count in: destroying the context destroys the
  // connections its handlers hold.
  asio::io_context Io{1};
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> Work;
  tcp::acceptor Acceptor{Io};
  asio::steady_timer Retry{Io};
  asio::steady_timer Pace{Io};  // the next frame's take, ShareFrameGapMs after the last
  int64_t LastTakeMs = -ShareFrameGapMs;
  std::thread Thread;
  // A program that ends without StopSharing (exit from deep inside) still ends the thread
  // before the rest goes.
  ~Server() {
    Io.stop();
    if (Thread.joinable()) Thread.join();
  }
};
std::unique_ptr<Server> Service;

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A connection's place in the limits, given back when it ends however it ends.
struct Admission {
  Server* Owner;
  std::string Address;
  Admission(Server* owner, std::string address) : Owner(owner), Address(std::move(address)) {
    ++Owner->Connections;
    ++Owner->PerAddress[Address];
  }
  Admission(const Admission&) = delete;
  Admission& operator=(const Admission&) = delete;
  ~Admission() {
    --Owner->Connections;
    if (--Owner->PerAddress[Address] <= 0) Owner->PerAddress.erase(Address);
  }
};

void PutU16(std::string& out, int v) {
  out += static_cast<char>(v & 255);
  out += static_cast<char>((v >> 8) & 255);
}

Message PanelMessage(const int* panel) {
  std::string m(1, '\2');
  for (int i = 0; i < 4; ++i) PutU16(m, panel[i] < 0 ? 0xFFFF : panel[i]);
  return std::make_shared<const std::string>(std::move(m));
}

void AppendPalette(std::string& m, const uint32_t* palette) {
  for (int k = 0; k < ComposedColours; ++k) {
    m += static_cast<char>((palette[k] >> 16) & 255);
    m += static_cast<char>((palette[k] >> 8) & 255);
    m += static_cast<char>(palette[k] & 255);
  }
}

Message WholeScreen(Server& s) {
  if (s.Whole) return s.Whole;
  std::string m = "\1\1";
  AppendPalette(m, s.Palette);
  PutU16(m, 1);
  AppendSharedRect(m, s.Mirror.data(), 0, 0, ScreenWidth, ScreenHeight);
  s.Whole = std::make_shared<const std::string>(std::move(m));
  return s.Whole;
}

// [SECTION] A page's stream
class Stream : public std::enable_shared_from_this<Stream> {
 public:
  Stream(Server& s, tcp::socket socket, std::unique_ptr<Admission> admission)
      : S_(s), Ws(std::move(socket)), Admitted(std::move(admission)) {}

  void Accept(const http::request<http::empty_body>& request) {
    websocket::stream_base::timeout timeout;
    timeout.handshake_timeout = std::chrono::milliseconds(ShareRequestMs);
    timeout.idle_timeout = std::chrono::seconds(30);  // a ping at half of it; no answer: gone
    timeout.keep_alive_pings = true;
    Ws.set_option(timeout);
    Ws.read_message_max(ShareMessageLimit);
    Ws.binary(true);
    Ws.auto_fragment(false);  // a frame in one piece: the whole screen too
    Ws.set_option(websocket::stream_base::decorator(
        [](websocket::response_type& res) { res.set(http::field::server, "momiro"); }));
    Ws.async_accept(request, [self = shared_from_this()](beast::error_code ec) {
      if (ec) return;
      self->S_.Streams.push_back(self);
      self->Send(PanelMessage(self->S_.Panel));
      self->Send(WholeScreen(self->S_));
      self->ReadOn();
    });
  }

  // Queues a frame; a page that has fallen too far behind is dropped instead.
  void Send(const Message& m) {
    if (Closed) return;
    const int64_t now = NowMs();
    if (Queued + static_cast<int64_t>(m->size()) > StreamQueueLimit ||
        (!Queue.empty() && now - Queue.front().second > StreamStallMs)) {
      Drop();
      return;
    }
    Queue.emplace_back(m, now);
    Queued += static_cast<int64_t>(m->size());
    if (!Writing) WriteNext();
  }

  void Drop() {
    if (Closed) return;
    Closed = true;
    beast::error_code ec;
    Ws.next_layer().shutdown(tcp::socket::shutdown_both, ec);
    Ws.next_layer().close(ec);
  }

 private:
  // What a page sends is read only to keep the connection's pings and closes working; it is
  // never looked at (a message past ShareMessageLimit ends the stream).
  void ReadOn() {
    Ws.async_read(In, [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec) {
        self->Drop();
        return;
      }
      self->In.clear();
      self->ReadOn();
    });
  }

  void WriteNext() {
    Writing = true;
    const Message m = Queue.front().first;
    Ws.async_write(asio::buffer(*m), [self = shared_from_this(), m](beast::error_code ec, size_t) {
      self->Writing = false;
      if (ec) {
        self->Drop();
        return;
      }
      self->Queued -= static_cast<int64_t>(m->size());
      self->Queue.pop_front();
      if (!self->Queue.empty() && !self->Closed) self->WriteNext();
    });
  }

  Server& S_;
  // On the bare socket: the stream's own timer covers its handshake and idle time, and a
  // frame written costs no second timer's arming.
  websocket::stream<tcp::socket> Ws;
  std::unique_ptr<Admission> Admitted;
  beast::flat_buffer In;
  std::deque<std::pair<Message, int64_t>> Queue;  // each frame with the ms it was queued at
  int64_t Queued = 0;
  bool Writing = false, Closed = false;
};

void Broadcast(Server& s, const Message& m) {
  std::vector<std::shared_ptr<Stream>> live;
  for (auto it = s.Streams.begin(); it != s.Streams.end();) {
    if (auto p = it->lock()) {
      live.push_back(std::move(p));
      ++it;
    } else {
      it = s.Streams.erase(it);
    }
  }
  for (const auto& p : live) p->Send(m);
}

// [SECTION] A request
std::string CsvBody() {
  ShareHub& hub = Hub();
  std::lock_guard<std::mutex> hold(hub.Lock);
  return hub.CsvHeader + hub.CsvLines;
}

class Request : public std::enable_shared_from_this<Request> {
 public:
  Request(Server& s, tcp::socket socket, std::unique_ptr<Admission> admission)
      : S_(s), Tcp(std::move(socket)), Admitted(std::move(admission)) {}

  void Start() {
    Tcp.expires_after(std::chrono::milliseconds(ShareRequestMs));
    Parser.emplace();
    Parser->header_limit(ShareHeaderLimit);
    Parser->body_limit(0);
    http::async_read(Tcp, Buffer, *Parser, [self = shared_from_this()](beast::error_code ec, size_t) {
      self->Read(ec);
    });
  }

 private:
  void Read(beast::error_code ec) {
    if (ec) {
      // Too long a header is said; a request cut off or too slow just ends.
      if (ec == http::error::header_limit) Answer(http::status::request_header_fields_too_large, "text/plain", "");
      return;
    }
    http::request<http::empty_body> request = Parser->release();
    const ShareRoute route = RouteShareRequest(std::string_view(request.method_string().data(), request.method_string().size()),
                                               std::string_view(request.target().data(), request.target().size()),
                                               websocket::is_upgrade(request));
    Head = request.method() == http::verb::head;
    switch (route) {
      case ShareRoute::Stream: {
        Tcp.expires_never();
        // A small send buffer, so a page that does not read shows in its queue soon, and is
        // dropped there, instead of the system's buffers holding minutes of its frames.
        beast::error_code ignored;
        Tcp.socket().set_option(asio::socket_base::send_buffer_size(StreamSendBuffer), ignored);
        auto stream = std::make_shared<Stream>(S_, Tcp.release_socket(), std::move(Admitted));
        stream->Accept(request);
        return;
      }
      case ShareRoute::Page: Answer(http::status::ok, "text/html; charset=utf-8", std::string(SharePage())); return;
      case ShareRoute::Csv: Answer(http::status::ok, "text/csv; charset=utf-8", CsvBody(), true); return;
      case ShareRoute::NotFound: Answer(http::status::not_found, "text/plain", "not found\n"); return;
      case ShareRoute::BadMethod: Answer(http::status::method_not_allowed, "text/plain", "GET only\n"); return;
      case ShareRoute::BadRequest: Answer(http::status::bad_request, "text/plain", "bad request\n"); return;
    }
  }

  void Answer(http::status status, const char* type, std::string body, bool download = false) {
    auto res = std::make_shared<http::response<http::string_body>>(status, 11);
    res->set(http::field::server, "momiro");
    res->set(http::field::content_type, type);
    res->set(http::field::cache_control, "no-store");
    res->set("X-Content-Type-Options", "nosniff");
    if (status == http::status::method_not_allowed) res->set(http::field::allow, "GET, HEAD");
    if (download) res->set(http::field::content_disposition, "attachment; filename=\"kiroku.csv\"");
    res->keep_alive(false);
    const size_t length = body.size();
    if (!Head) res->body() = std::move(body);
    res->content_length(length);
    // The answer has as long as a slow pupil's device needs for the recording, and no longer.
    Tcp.expires_after(std::chrono::seconds(30));
    http::async_write(Tcp, *res, [self = shared_from_this(), res](beast::error_code, size_t) {
      beast::error_code ignored;
      self->Tcp.socket().shutdown(tcp::socket::shutdown_send, ignored);
    });
  }

  Server& S_;
  beast::tcp_stream Tcp;
  std::unique_ptr<Admission> Admitted;
  beast::flat_buffer Buffer;
  std::optional<http::request_parser<http::empty_body>> Parser;
  bool Head = false;
};

void AcceptNext(Server& s);

void Admit(Server& s, tcp::socket socket) {
  beast::error_code ec;
  const tcp::endpoint peer = socket.remote_endpoint(ec);
  if (ec) return;
  const std::string address = peer.address().to_string();
  const auto it = s.PerAddress.find(address);
  if (s.Connections >= MaxShareConnections || (it != s.PerAddress.end() && it->second >= MaxShareConnectionsPerAddress)) {
    socket.close(ec);  // over a limit: closed at once, so it holds nothing
    return;
  }
  socket.set_option(tcp::no_delay(true), ec);
  auto admission = std::make_unique<Admission>(&s, address);
  std::make_shared<Request>(s, std::move(socket), std::move(admission))->Start();
}

void AcceptNext(Server& s) {
  s.Acceptor.async_accept([&s](beast::error_code ec, tcp::socket socket) {
    if (ec == asio::error::operation_aborted || !s.Acceptor.is_open()) return;
    if (ec) {
      // Out of descriptors, say: try again shortly rather than spin.
      s.Retry.expires_after(std::chrono::milliseconds(100));
      s.Retry.async_wait([&s](beast::error_code e) {
        if (!e) AcceptNext(s);
      });
      return;
    }
    Admit(s, std::move(socket));
    AcceptNext(s);
  });
}

// [SECTION] Taking a frame
// The span of row y within x0..x1 where the hub's screen differs from the mirror, copied
// into it; false when the row is the same.
bool TakeRow(const uint8_t* from, uint8_t* to, int x0, int x1, int& first, int& last) {
  if (std::memcmp(from + x0, to + x0, static_cast<size_t>(x1 - x0 + 1)) == 0) return false;
  int a = x0, b = x1;
  while (from[a] == to[a]) ++a;
  while (from[b] == to[b]) --b;
  std::memcpy(to + a, from + a, static_cast<size_t>(b - a + 1));
  first = a, last = b;
  return true;
}

void TakeFrame(Server& s) {
  std::vector<DirtyRect> changed;
  bool palette = false, panel = false;
  {
    ShareHub& hub = Hub();
    std::lock_guard<std::mutex> hold(hub.Lock);
    hub.Posted = false;
    for (int i = 0; i < hub.ChangedCount; ++i) {
      const DirtyRect& r = hub.Changed[i];
      DirtyRect found;
      for (int y = r.Y0; y <= r.Y1; ++y) {
        const size_t row = static_cast<size_t>(y) * ScreenWidth;
        int a = 0, b = 0;
        if (!TakeRow(hub.Screen.data() + row, s.Mirror.data() + row, r.X0, r.X1, a, b)) continue;
        if (found.Empty()) found = DirtyRect{a, y, b, y};
        found = DirtyRect{std::min(found.X0, a), found.Y0, std::max(found.X1, b), y};
      }
      if (!found.Empty()) changed.push_back(found);
    }
    hub.ChangedCount = 0;
    if (std::memcmp(hub.Palette, s.Palette, sizeof s.Palette) != 0) {
      std::memcpy(s.Palette, hub.Palette, sizeof s.Palette);
      palette = true;
    }
    if (std::memcmp(hub.Panel, s.Panel, sizeof s.Panel) != 0) {
      std::memcpy(s.Panel, hub.Panel, sizeof s.Panel);
      panel = true;
    }
  }
  if (panel) Broadcast(s, PanelMessage(s.Panel));
  if (changed.empty() && !palette) return;
  s.Whole.reset();
  std::string m = "\1";
  m += static_cast<char>(palette ? 1 : 0);
  if (palette) AppendPalette(m, s.Palette);
  PutU16(m, static_cast<int>(changed.size()));
  for (const DirtyRect& r : changed) AppendSharedRect(m, s.Mirror.data(), r.X0, r.Y0, r.X1 - r.X0 + 1, r.Y1 - r.Y0 + 1);
  Broadcast(s, std::make_shared<const std::string>(std::move(m)));
}

}  // namespace

// [SECTION] Start and stop
bool StartShareServer(const std::string& address, int port) {
  auto s = std::make_unique<Server>();
  {
    ShareHub& hub = Hub();
    std::lock_guard<std::mutex> hold(hub.Lock);
    s->Mirror = hub.Screen;
    std::memcpy(s->Palette, hub.Palette, sizeof s->Palette);
    std::memcpy(s->Panel, hub.Panel, sizeof s->Panel);
  }
  beast::error_code ec;
  const asio::ip::address bind = asio::ip::make_address(address.empty() ? "0.0.0.0" : address, ec);
  if (ec) {
    return Failed("'" + address + "' is no IP address");
  }
  const tcp::endpoint at(bind, static_cast<unsigned short>(port));
  s->Acceptor.open(at.protocol(), ec);
#ifndef _WIN32
  // Serving again at once after a stop, past the old connections' TIME_WAIT. Windows'
  // option of the same name would let a second program take a port that is listened on.
  if (!ec) s->Acceptor.set_option(asio::socket_base::reuse_address(true), ec);
#endif
  if (!ec) s->Acceptor.bind(at, ec);
  if (!ec) s->Acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    return Failed("cannot serve on " + bind.to_string() + ":" + std::to_string(port) + ": " + ec.message());
  }
  s->Address = bind.to_string();
  s->Port = s->Acceptor.local_endpoint(ec).port();
  s->Work.emplace(asio::make_work_guard(s->Io));
  AcceptNext(*s);
  Server* server = s.get();
  s->Thread = std::thread([server] { server->Io.run(); });
  Service = std::move(s);
  return true;
}

void StopShareServer() {
  if (!Service) return;
  Service->Io.stop();
  Service->Thread.join();
  Service.reset();  // the context's end closes every connection it holds
}

void WakeShareServer() {
  if (!Service) return;
  Server* server = Service.get();
  asio::post(Service->Io, [server] {
    // The hub keeps gathering the changes (it is not posted again) until the take.
    const int64_t due = server->LastTakeMs + ShareFrameGapMs;
    if (NowMs() >= due) {
      server->LastTakeMs = NowMs();
      TakeFrame(*server);
      return;
    }
    server->Pace.expires_after(std::chrono::milliseconds(due - NowMs()));
    server->Pace.async_wait([server](beast::error_code ec) {
      if (ec) return;
      server->LastTakeMs = NowMs();
      TakeFrame(*server);
    });
  });
}

int ShareServerPort() { return Service ? Service->Port : 0; }
std::string ShareServerAddress() { return Service ? Service->Address : std::string(); }

ShareRoute RouteShareBytes(std::string_view bytes) {
  http::request_parser<http::empty_body> parser;
  parser.header_limit(ShareHeaderLimit);
  parser.body_limit(0);
  parser.eager(true);
  beast::error_code ec;
  size_t at = 0;
  while (at < bytes.size() && !parser.is_header_done()) {
    const size_t used = parser.put(asio::buffer(bytes.data() + at, bytes.size() - at), ec);
    if (ec == http::error::need_more) break;
    if (ec) return ShareRoute::BadRequest;
    if (used == 0) break;
    at += used;
  }
  if (!parser.is_header_done()) return ShareRoute::BadRequest;
  const auto& request = parser.get();
  return RouteShareRequest(std::string_view(request.method_string().data(), request.method_string().size()),
                           std::string_view(request.target().data(), request.target().size()),
                           websocket::is_upgrade(request));
}
