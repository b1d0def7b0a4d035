#!/usr/bin/python3
"""A time-stamp authority for the signing test: answers RFC 3161 requests
(POST, application/timestamp-query) on 127.0.0.1 with `openssl ts -reply`,
signed with DIR/key.pem and DIR/cert.pem under DIR/ts.cnf's [tsa_config].
Prints the port the system gave it, then serves until it is stopped.

Usage: time-stamp-authority.py DIR
"""
import http.server
import os
import subprocess
import sys
import tempfile

DIR = sys.argv[1]


class Answer(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        size = int(self.headers.get('Content-Length', '0'))
        if size <= 0 or size > 65536:
            self.send_error(400)
            return
        query = self.rfile.read(size)
        with tempfile.TemporaryDirectory() as work:
            asked, reply = os.path.join(work, 'query.tsq'), os.path.join(work, 'reply.tsr')
            with open(asked, 'wb') as f:
                f.write(query)
            done = subprocess.run(['openssl', 'ts', '-reply', '-config', os.path.join(DIR, 'ts.cnf'),
                                   '-section', 'tsa_config', '-queryfile', asked,
                                   '-inkey', os.path.join(DIR, 'key.pem'), '-signer', os.path.join(DIR, 'cert.pem'),
                                   '-out', reply], capture_output=True)
            if done.returncode != 0:
                self.send_error(500)
                return
            with open(reply, 'rb') as f:
                data = f.read()
        self.send_response(200)
        self.send_header('Content-Type', 'application/timestamp-reply')
        self.send_header('Content-Length', str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(('127.0.0.1', 0), Answer)
print(server.server_address[1], flush=True)
server.serve_forever()
