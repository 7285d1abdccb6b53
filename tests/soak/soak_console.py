"""One console of the soak at a time: kavro-desk with the Java desktop host, headless, on the
soak's data folder and settings store, with a generated scenario; killed with SIGKILL and
started again on the same folder.
"""

import os
import signal
import socket
import sqlite3
import subprocess
import time

# The sweep's pacing and the upload's time-outs, shortened through kavro-desk --time-limit: a
# pass every 1.5 s, a call taken 2 s after its end, a dead or silent server given up after 3 s.
# The retry schedule of failed uploads is counted from the error count files (soak_files.py).
TIME_LIMITS = (
    "sweep_pass_interval_ms=1500",
    "sweep_recent_call_s=2",
    "sweep_upload_pause_ms=200",
    "sftp_connect_s=2",
    "sftp_session_ms=3000",
    "auto_call_pause_ms=1000",
)
START_WAIT = 60.0  # seconds from the start to kavro-desk's start-up line
SANITIZER_SIGNS = ("WARNING: ThreadSanitizer", "ERROR: AddressSanitizer", "runtime error:",
                   "ERROR: LeakSanitizer", "WARNING in native method", "FATAL ERROR in native method")


class Console:
    def __init__(self, servers, desk, work):
        self.servers = servers
        self.desk = desk
        self.work = work
        self.data = os.path.join(servers.home, "desk")
        self.proc = None
        self.runs = 0
        self.started_at = None
        self.out = self.err = None

    def start(self, scenario_text, what):
        self.runs += 1
        name = "run-%03d" % self.runs
        scenario = os.path.join(self.work, name + ".scn")
        with open(scenario, "w", encoding="utf-8") as f:
            f.write(scenario_text)
        self.out = os.path.join(self.work, name + ".out")
        self.err = os.path.join(self.work, name + ".err")
        cmd = [self.desk, "--server", "127.0.0.1", "--port", str(self.servers.sim_port),
               "--headless", "--scenario", scenario, "--output-dir",
               os.path.join(self.work, "screenshots"), "--jvm-option", "-Xcheck:jni"]
        for url in self.servers.update_urls:
            cmd += ["--set", url]
        for limit in TIME_LIMITS:
            cmd += ["--time-limit", limit]
        with open(self.out, "w") as out, open(self.err, "w") as err:
            self.proc = subprocess.Popen(cmd, stdout=out, stderr=err, env=self.servers.env,
                                         stdin=subprocess.DEVNULL)
        self.started_at = time.monotonic()
        self.what = what

    def alive(self):
        return self.proc is not None and self.proc.poll() is None

    def kill(self):
        """SIGKILL, and the status once the process is gone."""
        if self.proc is None:
            return None
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGKILL)
        status = self.proc.wait()
        self.proc = None
        return status

    def finish(self, timeout):
        """Waits up to timeout seconds for the console to end by itself; its status or None."""
        try:
            status = self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            return None
        self.proc = None
        return status

    def host_command(self, command):
        """A command of the desktop host's control port; its reply line."""
        with open(os.path.join(self.data, "control.port")) as f:
            port = int(f.read().strip())
        with socket.create_connection(("127.0.0.1", port), timeout=10) as sock:
            sock.sendall(command.encode("utf-8") + b"\n")
            reply = b""
            while not reply.endswith(b"\n"):
                chunk = sock.recv(4096)
                if not chunk:
                    break
                reply += chunk
            return reply.decode("utf-8", errors="replace").strip()

    def auto_call_stored(self):
        """Whether the settings store holds automatic calling on (the check box keeps its state
        across starts, and the scenario can only toggle it)."""
        path = os.path.join(self.data, "settings.db")
        if not os.path.exists(path):
            return False
        # The console is not running: a journal its kill left is rolled back here, as its own
        # next start would.
        db = sqlite3.connect(path, timeout=10)
        try:
            row = db.execute("SELECT value FROM settings WHERE key = 'S_AUTO_CALL'").fetchone()
        finally:
            db.close()
        return row is not None and row[0] == "1"

    def output_tail(self, lines=12):
        text = []
        for path in (self.out, self.err):
            if path and os.path.exists(path):
                with open(path, encoding="utf-8", errors="replace") as f:
                    text += [l.rstrip("\n") for l in f.readlines()[-lines:]]
        return text

    def sanitizer_reports(self):
        """Lines of every run's stderr that report a sanitizer finding or JNI misuse."""
        found = []
        for i in range(1, self.runs + 1):
            path = os.path.join(self.work, "run-%03d.err" % i)
            if not os.path.exists(path):
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                for line in f:
                    if any(sign in line for sign in SANITIZER_SIGNS):
                        found.append("run %d: %s" % (i, line.strip()))
        return found
