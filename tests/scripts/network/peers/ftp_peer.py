"""An FTP server on 127.0.0.1 (pyftpdlib) for the URL library's cases: the anonymous user
may read and write a fresh temporary folder that holds "greeting.txt" ("hello over ftp").
Prints its port first; passive data connections stay on loopback."""

import logging
import os
import shutil
import signal
import sys
import tempfile
import warnings

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    logging.disable(logging.CRITICAL)
    # Anonymous writes are what the cases test.
    warnings.simplefilter("ignore", RuntimeWarning)
    # Stopped by the case runner: the folder goes with the server.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    root = tempfile.mkdtemp(prefix="qk-ftp-")
    with open(os.path.join(root, "greeting.txt"), "wb") as f:
        f.write(b"hello over ftp")
    authorizer = DummyAuthorizer()
    authorizer.add_anonymous(root, perm="elradfmw")
    handler = FTPHandler
    handler.authorizer = authorizer
    handler.masquerade_address = "127.0.0.1"
    server = FTPServer(("127.0.0.1", 0), handler)
    print(server.address[1], flush=True)
    try:
        server.serve_forever()
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
