"""Runs the socket tests' Python peers for a test program that cannot start them itself
(a Windows program under Wine). It listens on 127.0.0.1, writes its port into the file
named by its argument, and for each connection reads a 4-byte big-endian length and a
script, runs the script with this Python and streams the script's standard output back,
closing the connection when the script ends. It ends when its parent (the shell that
started it) is gone, or after ten minutes."""
import os
import socket
import subprocess
import sys
import threading
import time


def serve(conn):
    with conn:
        head = b''
        while len(head) < 4:
            part = conn.recv(4 - len(head))
            if not part:
                return
            head += part
        size = int.from_bytes(head, 'big')
        script = b''
        while len(script) < size:
            part = conn.recv(size - len(script))
            if not part:
                return
            script += part
        proc = subprocess.Popen([sys.executable, '-u', '-c', script.decode()], stdout=subprocess.PIPE)
        for chunk in iter(lambda: proc.stdout.read1(4096), b''):
            try:
                conn.sendall(chunk)
            except OSError:
                break
        proc.wait()


def main():
    parent = os.getppid()
    listener = socket.socket()
    listener.bind(('127.0.0.1', 0))
    listener.listen(64)
    listener.settimeout(1.0)
    tmp = sys.argv[1] + '.tmp'
    with open(tmp, 'w') as f:
        f.write(str(listener.getsockname()[1]))
    os.replace(tmp, sys.argv[1])
    start = time.time()
    while os.getppid() == parent and time.time() - start < 600:
        try:
            conn, _ = listener.accept()
        except socket.timeout:
            continue
        conn.settimeout(None)
        threading.Thread(target=serve, args=(conn,), daemon=True).start()


main()
