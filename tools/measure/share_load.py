#!/usr/bin/python3
"""N pupils' pages on the shared screen, as plain WebSocket clients each from an address of
its own (127.0.1.1, 127.0.1.2, ...), reading everything the server sends, every half second
what has come (a reader that waits in recv on this machine is woken by each of the server's
writes, a cost the server's thread pays here and never over a real network, where the
pupils' devices are elsewhere), with a ping every ten seconds. After WARMUP_S it counts the
bytes for WINDOW_S seconds and prints the bytes per client per second; the first frame (the
whole screen) is reported apart.
Usage: share_load.py PORT N WARMUP_S WINDOW_S"""
import os, sys, threading, time
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "ui"))
import share_clients as c

port, n, warmup, window = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4])
counting = threading.Event()
stop = threading.Event()
counted = [0] * n
first = [0] * n
dropped = [False] * n


def client(i):
    s = c.stream(port, f"127.0.1.{1 + i}", timeout=600)
    c.frame(s)  # the panel
    first[i] = len(c.frame(s)[1])
    s.setblocking(False)
    last_ping = time.time()
    while not stop.is_set():
        time.sleep(0.5)
        while True:
            try:
                data = s.recv(65536)
            except BlockingIOError:
                break
            except OSError:
                dropped[i] = True
                return
            if not data:
                dropped[i] = True
                return
            if counting.is_set():
                counted[i] += len(data)
        if time.time() - last_ping > 10:
            mask = os.urandom(4)
            s.send(bytes([0x89, 0x80]) + mask)  # an empty ping, masked as a client's must be
            last_ping = time.time()
    s.close()


threads = [threading.Thread(target=client, args=(i,), daemon=True) for i in range(n)]
for t in threads:
    t.start()
time.sleep(warmup)
counting.set()
time.sleep(window)
counting.clear()
stop.set()
per = sum(counted) / n / window
print(f"{n} clients: {per:.1f} bytes per client per second over {window:.0f} s "
      f"(first frame {min(first)}-{max(first)} bytes, {sum(dropped)} dropped)")
