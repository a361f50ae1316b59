"""Starts the Oracle test server for a test script and stops it again.

    with serverctl.running(["--user", "scott/tiger"]) as (host, port):
        ...

The server listens on a free loopback port with a fresh data folder (removed
afterwards) unless the arguments name one with --data; `service` ORCLPDB1 and
SID ORCL are added unless given.
"""

import contextlib
import os
import shutil
import subprocess
import tempfile

PYTHON = "/usr/bin/python3"
SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "oraserver.py")


class StartError(RuntimeError):
    pass


@contextlib.contextmanager
def running(args=()):
    args = list(args)
    data = None
    if "--data" not in args:
        data = tempfile.mkdtemp(prefix="oraserver-")
        args += ["--data", data]
    if "--service" not in args:
        args += ["--service", "ORCLPDB1"]
    if "--sid" not in args:
        args += ["--sid", "ORCL"]
    server = subprocess.Popen([PYTHON, SERVER, "--port", "0"] + args, stdout=subprocess.PIPE, text=True)
    try:
        line = server.stdout.readline().strip()
        if not line.startswith("LISTENING "):
            raise StartError("server did not start: %r" % line)
        host, port = line.split(" ", 1)[1].rsplit(":", 1)
        yield host, port
    finally:
        server.terminate()
        try:
            server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            server.kill()
        if data:
            shutil.rmtree(data, ignore_errors=True)
