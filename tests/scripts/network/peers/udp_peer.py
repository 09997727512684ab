"""A UDP peer on 127.0.0.1: answers every datagram with "echo:" and the datagram, to its
sender. Prints its port first; runs until stopped."""

import socket


def main():
    peer = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    peer.bind(("127.0.0.1", 0))
    print(peer.getsockname()[1], flush=True)
    while True:
        data, sender = peer.recvfrom(65536)
        peer.sendto(b"echo:" + data, sender)


if __name__ == "__main__":
    main()
