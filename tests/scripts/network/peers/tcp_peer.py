"""A TCP peer on 127.0.0.1 that does what each line it reads says, so that a case drives it
from its script. Prints its port first. Commands, one a line:

    send HEX      sends the bytes
    close         closes the connection (what was sent goes first)
    take N        reads N more bytes, then sends "took N HEX" and a line feed
    digest N      reads N more bytes, then sends "N MD5" and a line feed
    name          sends the connection's local and peer address ("A:P A:P") and a line feed
    closedport    sends a loopback port that refuses connections (bound, never listening,
                  held until the peer stops) and a line feed

A line it does not know is answered with "what?" and a line feed. Runs until stopped."""

import hashlib
import socket
import threading

HELD = []


class Connection:
    def __init__(self, conn):
        self.conn = conn
        self.buffer = b""

    def fill(self):
        more = self.conn.recv(65536)
        if not more:
            raise EOFError
        self.buffer += more

    def line(self):
        while b"\n" not in self.buffer:
            self.fill()
        line, self.buffer = self.buffer.split(b"\n", 1)
        return line.decode("latin-1").strip()

    def take(self, count):
        while len(self.buffer) < count:
            self.fill()
        data, self.buffer = self.buffer[:count], self.buffer[count:]
        return data

    def serve(self):
        try:
            while True:
                words = self.line().split()
                if not words:
                    continue
                if words[0] == "send":
                    self.conn.sendall(bytes.fromhex("".join(words[1:])))
                elif words[0] == "close":
                    break
                elif words[0] == "take":
                    data = self.take(int(words[1]))
                    self.conn.sendall(f"took {len(data)} {data.hex()}\n".encode())
                elif words[0] == "digest":
                    data = self.take(int(words[1]))
                    self.conn.sendall(f"{len(data)} {hashlib.md5(data).hexdigest()}\n".encode())
                elif words[0] == "closedport":
                    closed = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
                    closed.bind(("127.0.0.1", 0))
                    HELD.append(closed)
                    self.conn.sendall(f"{closed.getsockname()[1]}\n".encode())
                elif words[0] == "name":
                    local, peer = self.conn.getsockname(), self.conn.getpeername()
                    self.conn.sendall(f"{local[0]}:{local[1]} {peer[0]}:{peer[1]}\n".encode())
                else:
                    self.conn.sendall(b"what?\n")
        except (EOFError, OSError):
            pass
        finally:
            self.conn.close()


def main():
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", 0))
    server.listen(16)
    print(server.getsockname()[1], flush=True)
    while True:
        conn, _ = server.accept()
        threading.Thread(target=Connection(conn).serve, daemon=True).start()


if __name__ == "__main__":
    main()
