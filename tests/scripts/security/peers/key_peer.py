"""The TLS peer of the network cases (network/peers/tls_peer.py), here for the keys of its
test set: a plain connection that writes "file NAME" and a line feed gets that file."""
import os
import runpy

runpy.run_path(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "network", "peers", "tls_peer.py"),
               run_name="__main__")
