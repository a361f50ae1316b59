#!/usr/bin/python3
"""Runs one conformance scenario against a fresh Oracle test server.

Usage: run_scenario.py DRIVER[:SCRIPT[:ARG]] [server switches...]
DRIVER is python or node; SCRIPT picks another script of the driver
(cancel: cancel_python.py / cancel_node.js), default the full scenario; ARG
is passed to the script after host and port.
Starts the server on a free loopback port with an empty data folder, runs the
driver's scenario script against it and stops the server again. The switch
--tls-test-certs stands for a TCPS listener that requires a client
certificate: throwaway certificates are made with openssl (testcerts.py), the
server gets --tls-cert/--tls-key/--tls-ca and the script the wallet folders in
ORASERVER_WALLET, ORASERVER_NOCERT and ORASERVER_BADCERT (testcerts.py). Exit code: the scenario's, or 77
(skipped) when the driver is not installed.
"""

import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
import serverctl  # noqa: E402

SERVER = os.path.join(os.path.dirname(HERE), "oraserver.py")
PYTHON = "/usr/bin/python3"
SKIP = 77


def skip(reason):
    print("SKIP: " + reason)
    sys.exit(SKIP)


def main():
    driver, _, script = sys.argv[1].partition(":") if len(sys.argv) > 1 else ("", "", "")
    script, _, script_arg = script.partition(":")
    if driver not in ("python", "node"):
        print(__doc__)
        return 2
    switches = sys.argv[2:]
    if driver == "python":
        probe = subprocess.run([PYTHON, "-c", "import oracledb"], capture_output=True)
        if probe.returncode != 0:
            skip("python3-oracledb is not installed (apt-get install python3-oracledb)")
        command = [PYTHON, os.path.join(HERE, script + "_python.py" if script else "scenario_python.py")]
    else:
        node = shutil.which("node")
        if node is None:
            skip("node is not installed")
        if not os.path.isdir(os.path.join(HERE, "node_modules", "oracledb")):
            skip("node_modules is absent in %s: run scripts/install-deps.sh (npm ci there)" % HERE)
        command = [node, os.path.join(HERE, script + "_node.js" if script else "scenario_node.js")]

    env = dict(os.environ)
    certs = None
    if "--tls-test-certs" in switches:
        switches.remove("--tls-test-certs")
        import testcerts
        if testcerts.OPENSSL is None:
            skip("openssl is not installed")
        certs = tempfile.mkdtemp(prefix="oraserver-certs-")
        paths = testcerts.make(certs)
        switches += ["--tls-cert", paths["server_cert"], "--tls-key", paths["server_key"], "--tls-ca", paths["ca"]]
        env["ORASERVER_WALLET"] = paths["wallet"]
        env["ORASERVER_NOCERT"] = paths["nocert"]
        env["ORASERVER_BADCERT"] = paths["badcert"]
    try:
        with serverctl.running(["--user", "scott/tiger", "--user", "hr/hr"] + switches) as (host, port):
            print("server: %s:%s" % (host, port) + (" " + " ".join(switches) if switches else ""))
            sys.stdout.flush()
            return subprocess.run(command + [host, port] + ([script_arg] if script_arg else []),
                                  timeout=300, env=env).returncode
    except serverctl.StartError as e:
        print(e)
        return 1
    finally:
        if certs:
            shutil.rmtree(certs, ignore_errors=True)

if __name__ == "__main__":
    sys.exit(main())
