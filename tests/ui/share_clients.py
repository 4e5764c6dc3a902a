"""Plain clients of the shared screen for the tests and the benchmark: HTTP requests and
WebSocket streams over sockets of their own, each from a source address of choice (Linux
routes all of 127.0.0.0/8 to the loopback, so 127.0.0.N are distinct addresses to the
server's per-address limit)."""
import base64, os, socket, struct


def connect(port, source="127.0.0.1", timeout=10):
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.settimeout(timeout)
    s.bind((source, 0))
    s.connect(("127.0.0.1", port))
    return s


def read_head(s):
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = s.recv(4096)
        if not chunk:
            break
        data += chunk
    return data


def request(port, raw, source="127.0.0.1"):
    """Sends raw bytes, returns (status or None when closed without one, whole answer)."""
    s = connect(port, source)
    try:
        s.sendall(raw)
        data = b""
        while True:
            try:
                chunk = s.recv(65536)
            except (ConnectionResetError, socket.timeout):
                break
            if not chunk:
                break
            data += chunk
    finally:
        s.close()
    if not data.startswith(b"HTTP/1.1 "):
        return None, data
    return int(data[9:12]), data


def get(port, path, method="GET", source="127.0.0.1"):
    return request(port, f"{method} {path} HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n".encode(), source)


def stream(port, source="127.0.0.1", timeout=10):
    s = connect(port, source, timeout)
    key = base64.b64encode(os.urandom(16)).decode()
    s.sendall(("GET /stream HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
               f"Sec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n").encode())
    head = b""
    while b"\r\n\r\n" not in head:
        c = s.recv(1)
        if not c:
            raise ConnectionError("closed during the handshake")
        head += c
    if not head.startswith(b"HTTP/1.1 101"):
        raise ConnectionError(head.decode(errors="replace"))
    return s


def exactly(s, n):
    data = b""
    while len(data) < n:
        c = s.recv(n - len(data))
        if not c:
            raise ConnectionError("closed")
        data += c
    return data


def frame(s):
    """One message (its fragments joined): (opcode, payload). Pings are answered."""
    op, whole = None, b""
    while True:
        b0, b1 = exactly(s, 2)
        n = b1 & 127
        if n == 126:
            n = struct.unpack(">H", exactly(s, 2))[0]
        elif n == 127:
            n = struct.unpack(">Q", exactly(s, 8))[0]
        payload = exactly(s, n)
        op = b0 & 15
        if op == 9:  # ping: pong, masked as a client must
            mask = os.urandom(4)
            s.sendall(bytes([0x8A, 0x80 | len(payload)]) + mask + bytes(p ^ mask[i % 4] for i, p in enumerate(payload)))
            continue
        if op == 10:  # an unasked pong
            continue
        if op != 0:
            first = op
        whole += payload
        if b0 & 0x80:
            return first, whole
