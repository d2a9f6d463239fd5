#!/usr/bin/env python3
"""Serves the browser build's static folder on 127.0.0.1 and prints the address.

The page is served cross-origin isolated (Cross-Origin-Opener-Policy and -Embedder-Policy): all it
loads is its own, and an isolated page's performance.now() resolves 5 microseconds in Chromium
instead of 100, which the page's bench mode reads. A host that sends no such headers serves the
same page; only its clock is coarser.

Usage: serve-web.py SITE_DIR [PORT]   (PORT 0 or absent: 8000, or a free port if 8000 is taken)
"""
import functools
import http.server
import socketserver
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript",
                      ".yip": "application/octet-stream"}

    def end_headers(self):
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        super().end_headers()

    def log_message(self, format, *args):  # noqa: A002 - the base class's name
        pass


def make_server(site, port):
    handler = functools.partial(Handler, directory=site)
    socketserver.TCPServer.allow_reuse_address = True
    try:
        return http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    except OSError:
        if port == 0:
            raise
        return http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    port = int(sys.argv[2]) if len(sys.argv) > 2 else 8000
    server = make_server(sys.argv[1], port)
    print(f"marovel: serving {sys.argv[1]} at http://127.0.0.1:{server.server_address[1]}/ "
          "(Ctrl-C stops)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
