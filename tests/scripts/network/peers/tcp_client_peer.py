"""A TCP client peer for a case whose script listens: prints a free loopback port, connects
to it as soon as the script's listener is there (at most 60 seconds), sends each argument as
a line, then reads lines and answers each with "peer got " and the line, until the script
closes the connection."""

import socket
import sys
import time


def free_port():
    probe = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    probe.bind(("127.0.0.1", 0))
    port = probe.getsockname()[1]
    probe.close()
    return port


def connect(port):
    deadline = time.monotonic() + 60
    while True:
        try:
            return socket.create_connection(("127.0.0.1", port), timeout=60)
        except ConnectionRefusedError:
            if time.monotonic() > deadline:
                raise
            # The listener is not there yet: look again soon.
            time.sleep(0.02)


def main():
    port = free_port()
    print(port, flush=True)
    conn = connect(port)
    for line in sys.argv[1:]:
        conn.sendall(line.encode() + b"\n")
    buffer = b""
    while True:
        more = conn.recv(65536)
        if not more:
            break
        buffer += more
        while b"\n" in buffer:
            line, buffer = buffer.split(b"\n", 1)
            conn.sendall(b"peer got " + line + b"\n")
    conn.close()


if __name__ == "__main__":
    main()
