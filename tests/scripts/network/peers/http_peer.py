"""An HTTP/1.1 server on 127.0.0.1 (Python's http.server) for the URL library's cases.
Prints its port first. Paths:

    GET /hello              200, "hello world"
    GET /chunked            200, the body "first,second,third" in three chunks
    GET /headers            200, the request's headers other than Host, one "Name: value" a line
    POST /echo              200, "posted N: BODY" (N the body's length)
    PUT /store/NAME         stores the body; 201
    GET /store/NAME         200 and what was stored, or 404
    DELETE /store/NAME      204, or 404 when nothing is stored
    anything else           404, "no such page"

Every reply closes its connection."""

import http.server
import threading

STORE = {}
LOCK = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, format, *args):
        pass

    def reply(self, status, body=b"", chunks=None):
        self.send_response(status)
        if chunks is not None:
            self.send_header("Transfer-Encoding", "chunked")
        else:
            self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        if chunks is not None:
            for chunk in chunks:
                self.wfile.write(b"%x\r\n%s\r\n" % (len(chunk), chunk))
            self.wfile.write(b"0\r\n\r\n")
        elif self.command != "HEAD":
            self.wfile.write(body)
        self.close_connection = True

    def body(self):
        length = int(self.headers.get("Content-Length", "0"))
        return self.rfile.read(length)

    def do_GET(self):
        if self.path == "/hello":
            self.reply(200, b"hello world")
        elif self.path == "/chunked":
            self.reply(200, chunks=[b"first,", b"second,", b"third"])
        elif self.path == "/headers":
            lines = [f"{k}: {v}" for k, v in self.headers.items() if k.lower() != "host"]
            self.reply(200, "\n".join(lines).encode())
        elif self.path.startswith("/store/"):
            with LOCK:
                data = STORE.get(self.path)
            self.reply(200, data) if data is not None else self.reply(404, b"no such page")
        else:
            self.reply(404, b"no such page")

    def do_POST(self):
        data = self.body()
        if self.path == "/echo":
            self.reply(200, b"posted %d: %s" % (len(data), data))
        else:
            self.reply(404, b"no such page")

    def do_PUT(self):
        data = self.body()
        if self.path.startswith("/store/"):
            with LOCK:
                STORE[self.path] = data
            self.reply(201)
        else:
            self.reply(404, b"no such page")

    def do_DELETE(self):
        with LOCK:
            found = STORE.pop(self.path, None) is not None
        self.reply(204) if found else self.reply(404, b"no such page")


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
