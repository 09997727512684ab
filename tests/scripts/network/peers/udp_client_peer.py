"""A UDP client peer for a case whose script accepts datagrams: prints a free loopback port,
then sends its arguments as datagrams to it from one socket, so that the script sees one
sender, each once its predecessor was answered. The first goes again every 50 ms until the
script answers it (its listener may not be there yet; at most 60 seconds), so a script sees
it once or more; loopback loses none of the later ones."""

import socket
import sys
import time


def main():
    probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    probe.bind(("127.0.0.1", 0))
    port = probe.getsockname()[1]
    probe.close()
    print(port, flush=True)
    peer = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    peer.bind(("127.0.0.1", 0))
    for number, text in enumerate(sys.argv[1:]):
        peer.settimeout(0.05 if number == 0 else 60)
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            peer.sendto(text.encode(), ("127.0.0.1", port))
            try:
                peer.recvfrom(65536)
                break
            except (socket.timeout, ConnectionRefusedError):
                if number > 0:
                    sys.exit(f"no answer to {text!r}")


if __name__ == "__main__":
    main()
