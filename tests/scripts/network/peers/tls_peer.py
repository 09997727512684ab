"""A TLS server on 127.0.0.1 over the test certificates of tls_pki.py (made in a folder of
the system's temporary folder). Prints its port first. The certificate it shows follows the
server name the client sent: one beginning "expired." gets the expired leaf, "foreign." the
leaf of the other CA, any other (or none) the good leaf.

A connection whose first byte is not a TLS handshake is a plain one of one line: "quit"
ends the peer, "file NAME" gets the bytes of that file of the folder, any other line the
folder's path and a line feed; then the peer closes it. Over TLS the server first sends
"sni:NAME" (NAME "none" without a server name) and a line feed, then answers each line
"upper" with the rest of the line in upper case, "big N" with N bytes of a repeating
pattern, "close" by closing properly; any other line comes back as it was. Runs until stopped."""

import os
import socket
import ssl
import sys
import tempfile
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tls_pki  # noqa: E402

FOLDER = tls_pki.make(os.path.join(tempfile.gettempdir(), "qk-tls-pki-%d" % os.getuid()))


def context(name):
    c = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    c.load_cert_chain(os.path.join(FOLDER, name + ".pem"), os.path.join(FOLDER, name + ".key"))
    return c


CONTEXTS = {name: context(name) for name in ("leaf", "expired", "foreign")}
SEEN = {}


def choose(sock, server_name, base):
    SEEN[id(sock)] = server_name
    if server_name and server_name.startswith("expired."):
        sock.context = CONTEXTS["expired"]
    elif server_name and server_name.startswith("foreign."):
        sock.context = CONTEXTS["foreign"]


MAIN = context("leaf")
MAIN.sni_callback = choose


def plain(conn):
    line = b""
    while not line.endswith(b"\n"):
        more = conn.recv(100)
        if not more:
            break
        line += more
    words = line.decode("latin-1").split()
    if words[:1] == ["quit"]:
        os._exit(0)
    if words[:1] == ["file"] and len(words) == 2 and os.path.basename(words[1]) == words[1]:
        with open(os.path.join(FOLDER, words[1]), "rb") as f:
            conn.sendall(f.read())
    else:
        conn.sendall(FOLDER.encode() + b"\n")
    conn.close()


def serve(conn):
    try:
        first = conn.recv(1, socket.MSG_PEEK)
        if first != b"\x16":
            plain(conn)
            return
        tls = MAIN.wrap_socket(conn, server_side=True)
        name = SEEN.pop(id(tls), None)
        tls.sendall(b"sni:" + (name or "none").encode() + b"\n")
        buffer = b""
        while True:
            more = tls.recv(65536)
            if not more:
                break
            buffer += more
            while b"\n" in buffer:
                line, buffer = buffer.split(b"\n", 1)
                words = line.split(b" ", 1)
                if words[0] == b"upper":
                    tls.sendall((words[1] if len(words) > 1 else b"").upper() + b"\n")
                elif words[0] == b"big":
                    count = int(words[1])
                    pattern = bytes(range(256)) * 256
                    while count > 0:
                        part = pattern[:min(count, len(pattern))]
                        tls.sendall(part)
                        count -= len(part)
                elif words[0] == b"close":
                    tls.unwrap().close()
                    return
                else:
                    tls.sendall(line + b"\n")
        tls.close()
    except (OSError, ssl.SSLError, ValueError):
        conn.close()


def main():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    s.listen(50)
    print(s.getsockname()[1], flush=True)
    while True:
        conn, _ = s.accept()
        threading.Thread(target=serve, args=(conn,), daemon=True).start()


main()
