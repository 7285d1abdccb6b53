"""The peers of a soak, each a real process on 127.0.0.1 started in the soak's own folder:
kavro-sftpd (the recording server, its fault switched through its control port), kavro-sim (the
KAVRO server, its sessions ended through its control port after a kill) and
kavro-update-server (the start-up version check, which allows the console's version).
"""

import os
import re
import signal
import socket
import subprocess
import time

SFTPD = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools",
                     "sftp-server", "kavro-sftpd.py")
SEED = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "kavro-sim",
                    "data", "default-seed.txt")
START_WAIT = 30.0  # seconds a server has to say it listens

AGENT = ("agent01", "svc01", "김상담", "demo0101")
TITLE = "소크 통화"


class SoakError(Exception):
    """A peer that would not start or answer: the soak cannot run."""


def wait_for_line(path, pattern, proc, what, timeout=START_WAIT):
    """The first match of pattern in the file path, once the process has printed it."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            with open(path, encoding="utf-8", errors="replace") as f:
                m = re.search(pattern, f.read(), re.M)
            if m:
                return m
        except FileNotFoundError:
            pass
        if proc.poll() is not None:
            break
        time.sleep(0.05)
    raise SoakError("%s did not start (status %s); its output: %s" % (
        what, proc.poll(), tail_of(path)))


def tail_of(path, lines=15):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return "".join(f.readlines()[-lines:])
    except FileNotFoundError:
        return "(none)"


def write_private(path, text):
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    with os.fdopen(fd, "w", encoding="utf-8") as f:
        f.write(text)


class LineControl:
    """A line-based control port: one command, its reply lines up to the closing one."""

    def __init__(self, port, what, closing):
        self.port = port
        self.what = what
        self.closing = closing  # how the last reply line begins, e.g. ("ok", "error")

    def send(self, command):
        with socket.create_connection(("127.0.0.1", self.port), timeout=10) as sock:
            sock.sendall(command.encode("utf-8") + b"\n")
            data = b""
            lines = []
            while True:
                chunk = sock.recv(65536)
                if not chunk:
                    break
                data += chunk
                *done, data = data.split(b"\n")
                lines += [d.decode("utf-8", errors="replace") for d in done]
                if lines and lines[-1].startswith(self.closing):
                    break
        if not lines or not lines[-1].startswith(self.closing[0]):
            raise SoakError("%s control %r answered %r" % (self.what, command, lines))
        return lines


class Servers:
    """The three peers. stop() ends every process that start() began."""

    def __init__(self, work, build, customers):
        self.work = work
        self.build = build
        self.customers = customers
        self.procs = []
        self.home = os.path.join(work, "home")
        # TZ named explicitly (the same zone as unset): with TZ unset glibc's mktime re-reads
        # the zone on every call under a lock of its own that ThreadSanitizer cannot see, and the
        # console's threads then show a data race inside tzset that is none.
        self.env = dict(os.environ, KAVRO_HOME=self.home, LC_ALL="C.UTF-8",
                        TZ=os.environ.get("TZ") or ":/etc/localtime")

    def spawn(self, name, argv):
        out = os.path.join(self.work, name + ".out")
        with open(out, "w") as f:
            proc = subprocess.Popen(argv, stdout=f, stderr=subprocess.STDOUT, env=self.env,
                                    stdin=subprocess.DEVNULL)
        self.procs.append(proc)
        return proc, out

    def start(self):
        os.makedirs(self.home, mode=0o700, exist_ok=True)
        self.start_sftpd()
        self.write_sim_data()
        self.start_sim()
        self.start_update_server()
        self.write_secrets()

    def start_sftpd(self):
        self.sftp_state = os.path.join(self.work, "sftp")
        self.upload_dir = os.path.join(self.sftp_state, "root", "upload")
        os.makedirs(self.upload_dir, mode=0o700, exist_ok=True)
        proc, out = self.spawn("sftpd", ["/usr/bin/python3", SFTPD, "--state-dir", self.sftp_state,
                                         "--control-port", "0"])
        wait_for_line(out, r"^kavro-sftpd control 127\.0\.0\.1:(\d+)$", proc, "kavro-sftpd")
        state = {}
        with open(os.path.join(self.sftp_state, "state"), encoding="utf-8") as f:
            for line in f:
                key, _, value = line.rstrip("\n").partition(" = ")
                state[key] = value
        self.sftp_port = int(state["port"])
        self.sftp_fingerprint = state["fingerprint"]
        self.sftp_user = state["user"]
        with open(state["password_file"], encoding="utf-8") as f:
            self.sftp_password = f.read().strip()
        self.sftpd_log = state["log"]
        self.sftpd = LineControl(int(state["control_port"]), "kavro-sftpd", ("ok", "error"))

    def write_sim_data(self):
        """The seed's agents and codes, the server pointed at kavro-sftpd, and the soak's own
        preview title with as many customers as the run may dial."""
        with open(SEED, encoding="utf-8") as f:
            seed = f.read()
        sections = {}
        name = None
        for line in seed.splitlines():
            m = re.match(r"^\[(\w+)\]$", line)
            if m:
                name = m.group(1)
                sections[name] = []
            elif name and line.strip() and not line.startswith("#"):
                sections[name].append(line)
        server = {
            "sftp_address": "127.0.0.1",
            "sftp_port": str(self.sftp_port),
            "sftp_directory": "/upload/",
            "sftp_account": self.sftp_user,
            "use_record": "1",
            # 55 leaves the no-answer limit to the agent (the soak sets one second).
            "no_answer_time": "55",
        }
        lines = ["# Written by the soak: the seed's agents and codes, its own customers.", "",
                 "[server]"]
        for line in sections["server"]:
            key = line.split("=", 1)[0].strip()
            lines.append("%s = %s" % (key, server[key]) if key in server else line)
        for section in ("agents", "call_results", "consult_codes", "statistics"):
            lines += ["", "[%s]" % section] + sections.get(section, [])
        lines += ["", "[customers]"]
        for i in range(1, self.customers + 1):
            lines.append("S%05d | %s | 0105%07d | 소크고객%d | 서울 | 소크 | 일반" % (i, TITLE, i, i))
        self.sim_data = os.path.join(self.work, "sim-data.txt")
        with open(self.sim_data, "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")

    def start_sim(self):
        sim = os.path.join(self.build, "tools", "kavro-sim", "kavro-sim")
        proc, out = self.spawn("kavro-sim", [sim, "--listen", "127.0.0.1", "--port", "0",
                                             "--control-port", "0", "--data", self.sim_data,
                                             "--journal", os.path.join(self.work, "sim.journal")])
        wait_for_line(out, r"^kavro-sim control 127\.0\.0\.1:(\d+)$", proc, "kavro-sim")
        with open(out, encoding="utf-8") as f:
            text = f.read()
        self.sim_port = int(re.search(r"^kavro-sim listening [\d.]+:(\d+)$", text, re.M).group(1))
        control = int(re.search(r"^kavro-sim control 127\.0\.0\.1:(\d+)$", text, re.M).group(1))
        self.sim = LineControl(control, "kavro-sim", ("ok", "error"))

    def start_update_server(self):
        folder = os.path.join(self.work, "update")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "version.htm"), "w") as f:
            f.write("3.1.0")
        port_file = os.path.join(folder, "port")
        server = os.path.join(self.build, "tools", "kavro-update-server", "kavro-update-server")
        proc, out = self.spawn("update-server", [server, "--folder", folder, "--port-file",
                                                 port_file])
        deadline = time.monotonic() + START_WAIT
        while time.monotonic() < deadline and proc.poll() is None:
            if os.path.exists(port_file) and os.path.getsize(port_file) > 0:
                break
            time.sleep(0.05)
        try:
            with open(port_file) as f:
                port = int(f.read().strip())
        except (FileNotFoundError, ValueError):
            raise SoakError("kavro-update-server did not start: %s" % tail_of(out))
        base = "http://127.0.0.1:%d" % port
        self.update_urls = ["update_version_url=%s/pdscrmv3/version.htm" % base,
                            "update_package_url=%s/crm/KAVRO_MOBILE_V3.1-release.apk" % base]

    def write_secrets(self):
        write_private(os.path.join(self.home, "secrets.conf"),
                      "sftp_user = %s\nsftp_password = %s\nsftp_host_fingerprint = %s\n" % (
                          self.sftp_user, self.sftp_password, self.sftp_fingerprint))

    def kick_agent(self):
        """Ends the agent's session that a killed console left open on the simulator."""
        self.sim.send("kick " + AGENT[0])

    def stop(self):
        for proc in self.procs:
            if proc.poll() is None:
                proc.send_signal(signal.SIGTERM)
        for proc in self.procs:
            try:
                proc.wait(10)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
        self.procs = []
