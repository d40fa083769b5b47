#!/usr/bin/env python3
"""A small HTTPS server on the loopback interface for the network tests.

Usage: loopback_https_server.py <folder> <certificate.pem> <key.pem>

Prints the port it listens on as the first line of standard output. Every request line is
appended to <folder>/requests.log; every POST is stored whole (request line, headers, an empty
line, the body) in <folder>/posts/<n>.txt.

  GET  /files/<path>        the file <folder>/files/<path> (404 when missing)
  GET  /status/<code>       an empty reply with that status
  GET  /redirect?to=<url>   302 to the address
  GET  /stall               reads the request and never answers
  GET  /drip                announces 1 MB, then sends one byte every 100 ms
  GET  /endless             a body without a length that never ends
  GET  /declared-huge       announces 10 GB and sends a little of it
  POST /fail/...            stored, then answered with 500
  POST anything else        stored, then answered with 200 "OK"
"""
import http.server
import os
import socketserver
import ssl
import sys
import threading
import time
import urllib.parse

folder, cert, key = sys.argv[1], sys.argv[2], sys.argv[3]
lock = threading.Lock()
post_count = [0]


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def note(self):
        with lock:
            with open(os.path.join(folder, "requests.log"), "a") as log:
                log.write("%s %s\n" % (self.command, self.path))

    def reply(self, code, body=b"", content_type="text/plain"):
        self.send_response(code)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        self.note()
        path = urllib.parse.urlparse(self.path)
        try:
            if path.path.startswith("/files/"):
                name = urllib.parse.unquote(path.path[len("/files/"):])
                target = os.path.join(folder, "files", name)
                parts = name.split("/")
                if any(p == "" or p.startswith(".") for p in parts) or not os.path.isfile(target):
                    self.reply(404)
                else:
                    with open(target, "rb") as f:
                        self.reply(200, f.read(), "application/octet-stream")
            elif path.path.startswith("/status/"):
                self.reply(int(path.path[len("/status/"):]))
            elif path.path == "/redirect":
                self.send_response(302)
                self.send_header("Location", urllib.parse.parse_qs(path.query)["to"][0])
                self.send_header("Content-Length", "0")
                self.end_headers()
            elif path.path == "/stall":
                self.rfile.read(1)  # returns when the client goes away
            elif path.path == "/drip":
                self.send_response(200)
                self.send_header("Content-Length", str(1024 * 1024))
                self.end_headers()
                while True:
                    self.wfile.write(b"x")
                    self.wfile.flush()
                    time.sleep(0.1)
            elif path.path == "/endless":
                self.send_response(200)
                self.end_headers()
                chunk = b"y" * 65536
                while True:
                    self.wfile.write(chunk)
            elif path.path == "/declared-huge":
                self.send_response(200)
                self.send_header("Content-Length", str(10 * 1024 * 1024 * 1024))
                self.end_headers()
                self.wfile.write(b"z" * 65536)
            else:
                self.reply(404)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError, OSError):
            pass

    def do_POST(self):
        self.note()
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length) if length > 0 else b""
        with lock:
            post_count[0] += 1
            number = post_count[0]
        os.makedirs(os.path.join(folder, "posts"), exist_ok=True)
        with open(os.path.join(folder, "posts", "%d.txt" % number), "wb") as f:
            f.write(("%s %s\r\n" % (self.command, self.path)).encode())
            f.write(bytes(self.headers))
            f.write(body)
        self.reply(500 if self.path.startswith("/fail/") else 200, b"OK")


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def server_bind(self):
        # The stock method looks the host name up, which can wait on a resolver for seconds.
        socketserver.TCPServer.server_bind(self)
        self.server_name, self.server_port = self.server_address[:2]


server = Server(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
