"""Throwaway TLS material for the TCPS conformance runs, made with openssl in
a temporary folder at test time (nothing of it is kept in the repository):

    ca.pem          test CA (signs the server and the client certificate)
    server.pem/.key server certificate for 127.0.0.1 (CN=localhost, SAN IP)
    client.pem/.key client certificate (CN=conformance-client)
    wallet/ewallet.pem       client certificate + key + CA, the PEM wallet both
                             thin drivers read from a wallet location
    nocert/ewallet.pem       the CA alone: trusts the server, has no client
                             certificate
    badcert/ewallet.pem      a self-signed client certificate + key + the CA:
                             trusts the server, but the server must not trust it

From other tests: /usr/bin/python3 testcerts.py FOLDER prints the paths as JSON.
"""

import os
import shutil
import subprocess

OPENSSL = shutil.which("openssl")


def _run(*args, cwd):
    subprocess.run([OPENSSL] + list(args), cwd=cwd, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)


def make(folder):
    """Creates the files in folder; returns a dict of their paths."""
    if OPENSSL is None:
        raise RuntimeError("openssl is not installed")
    os.makedirs(folder, exist_ok=True)
    _run("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=Conformance Test CA",
         "-keyout", "ca.key", "-out", "ca.pem", cwd=folder)
    for name, subject, ext in (("server", "/CN=localhost", "subjectAltName=IP:127.0.0.1,DNS:localhost"),
                               ("client", "/CN=conformance-client", "extendedKeyUsage=clientAuth")):
        _run("req", "-newkey", "rsa:2048", "-nodes", "-subj", subject,
             "-keyout", name + ".key", "-out", name + ".csr", cwd=folder)
        with open(os.path.join(folder, name + ".ext"), "w") as f:
            f.write(ext + "\n")
        _run("x509", "-req", "-in", name + ".csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
             "-days", "2", "-extfile", name + ".ext", "-out", name + ".pem", cwd=folder)

    _run("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=stranger",
         "-keyout", "stranger.key", "-out", "stranger.pem", cwd=folder)

    def read(name):
        with open(os.path.join(folder, name)) as f:
            return f.read()
    paths = {"ca": os.path.join(folder, "ca.pem"),
             "server_cert": os.path.join(folder, "server.pem"),
             "server_key": os.path.join(folder, "server.key")}
    for wallet, parts in (("wallet", ("client.pem", "client.key", "ca.pem")), ("nocert", ("ca.pem",)),
                          ("badcert", ("stranger.pem", "stranger.key", "ca.pem"))):
        os.makedirs(os.path.join(folder, wallet), exist_ok=True)
        with open(os.path.join(folder, wallet, "ewallet.pem"), "w") as f:
            f.write("".join(read(p) for p in parts))
        paths[wallet] = os.path.join(folder, wallet)
    return paths


if __name__ == "__main__":
    # testcerts.py FOLDER: makes the files there and prints their paths as JSON
    import json
    import sys
    print(json.dumps(make(sys.argv[1])))
