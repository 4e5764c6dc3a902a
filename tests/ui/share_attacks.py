#!/usr/bin/python3
"""What clients that misbehave can do to the shared screen, all on 127.0.0.1 (its many
addresses): each attack is bounded by the server's limits and leaves the program recording,
its memory bounded, and a normal page served again once it stops.

Usage: share_attacks.py PORT PID   (the program's process, for its memory)"""
import os, resource, socket, sys, threading, time
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import share_clients as c

port, pid = int(sys.argv[1]), int(sys.argv[2])
soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, 8192), hard))
failed = []


def memory():
    fields = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            k, _, v = line.partition(":")
            fields[k] = v.strip()
    return int(fields["VmRSS"].split()[0]) // 1024, int(fields["VmHWM"].split()[0]) // 1024


def check(ok, what):
    print(("ok: " if ok else "FAIL: ") + what)
    if not ok:
        failed.append(what)


def address(i):
    return f"127.0.{1 + i // 250}.{1 + i % 250}"


def normal_page():
    status, body = c.get(port, "/")
    s = c.stream(port)
    op1, panel = c.frame(s)
    op2, whole = c.frame(s)
    s.close()
    return status == 200 and b"<canvas" in body and panel[0] == 2 and whole[0] == 1 and len(whole) > 1000


rss0, _ = memory()
print(f"memory before: {rss0} MiB")
check(normal_page(), "a normal page and its stream at first")

# Slow headers: 200 connections, each sending its request a byte now and then.
slow = []
for i in range(200):
    try:
        s = c.connect(port, address(i % 50))
        s.sendall(b"GET / HTTP/1.1\r\n")
        slow.append(s)
    except OSError:
        pass
t0 = time.time()
ended = 0
for s in slow:
    s.settimeout(max(0.1, 8 - (time.time() - t0)))
    try:
        s.sendall(b"X")
        ended += s.recv(1) == b""
    except (OSError, socket.timeout):
        ended += 1
    s.close()
check(time.time() - t0 < 10 and ended == len(slow), f"200 slow headers: all {ended} closed within the request's time ({time.time() - t0:.1f} s)")

# A thousand at once, from many addresses: past the limit each is closed at once.
crowd, refused = [], 0
for i in range(1000):
    try:
        crowd.append(c.connect(port, address(i % 200), timeout=5))
    except OSError:
        refused += 1
# Those past the limit are closed at once; wait (less than the request's 5 s, after which
# the admitted ones end too) until no more than the limit are left open.
def still_open(s):
    try:
        return s.recv(1) != b""
    except BlockingIOError:
        return True
    except OSError:
        return False
for s in crowd:
    s.setblocking(False)
end = time.time() + 4
left = crowd
while True:
    left = [s for s in left if still_open(s)]
    if len(left) <= 100 or time.time() > end:
        break
    time.sleep(0.05)
open_ones = len(left)
for s in crowd:
    s.close()
check(open_ones <= 100, f"1000 at once: {open_ones} held open (at most 100), {refused} refused")

# A 200 KB header: refused (431) or cut off, never read on.
status, _ = c.request(port, b"GET / HTTP/1.1\r\nX-Big: " + b"a" * 200000 + b"\r\n\r\n")
check(status in (431, None), f"a 200 KB header: {status}")

# Other methods, and paths that are none of the three.
for method in ["POST", "PUT", "DELETE", "OPTIONS", "TRACE", "PATCH", "CONNECT"]:
    status, _ = c.get(port, "/", method)
    check(status in (405, 400), f"{method} /: {status}")
for path in ["/../KIATU.TXT", "/%2e%2e/KIATU.TXT", "/..%2fKIATU.TXT", "/kiroku/../KIATU.TXT", "//etc/passwd",
             "/kiroku.csv/../../KIATU.TXT", "/%00", "/index.html", "/KIATU.TXT"]:
    status, body = c.get(port, path)
    check(status == 404, f"GET {path}: {status}")

# Streams that never read: dropped once their queue is full or stale, not waited for.
idle = []
for i in range(40):
    s = c.stream(port, address(300 + i))
    s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    idle.append(s)
time.sleep(15)
rss, hwm = memory()
check(rss - rss0 < 64, f"40 streams that never read, 15 s: memory {rss} MiB (before {rss0}), peak {hwm} MiB")
for s in idle:
    s.close()

# Per address: at most 8 at once.
mine = [c.stream(port, "127.9.9.9") for _ in range(8)]
try:
    c.stream(port, "127.9.9.9", timeout=3)
    check(False, "a ninth stream from one address was taken")
except (ConnectionError, OSError):
    check(True, "a ninth stream from one address is refused")
for s in mine:
    s.close()

time.sleep(0.5)
check(normal_page(), "a normal page and its stream again afterwards")
rss, hwm = memory()
print(f"memory after: {rss} MiB, peak {hwm} MiB")
sys.exit(1 if failed else 0)
