#!/usr/bin/python3
"""kavro-sftpd's control port: each fault switched while the server runs acts on the next
connection as its start-up option would, a connection keeps the fault it arrived with, the
counts say which faults acted, and bad commands are refused without changing anything.

    sftpd_control_test.py SERVER_SCRIPT
"""

import asyncio
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import warnings

warnings.filterwarnings("ignore")
import asyncssh  # noqa: E402

SERVER = None  # path of kavro-sftpd.py, from the command line
CHUNK = 1000


class Control:
    """A line-based client of the control port."""

    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=10)
        self.file = self.sock.makefile("rwb")

    def send(self, line):
        self.file.write(line.encode() + b"\n")
        self.file.flush()
        return self.file.readline().decode().rstrip("\n")

    def close(self):
        self.file.close()
        self.sock.close()


class SftpdControlTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="kavro-sftpd-control-")
        cls.fault_file = os.path.join(cls.dir, "fault")
        with open(cls.fault_file, "w") as f:
            f.write("stat-fails\n")
        with open(os.path.join(cls.dir, "out"), "w") as out:
            cls.proc = subprocess.Popen(
                ["/usr/bin/python3", SERVER, "--state-dir", os.path.join(cls.dir, "state"),
                 "--control-port", "0", "--fault-file", cls.fault_file],
                stdout=out, stderr=subprocess.STDOUT)
        state = os.path.join(cls.dir, "state", "state")
        deadline = time.monotonic() + 20
        values = {}
        while time.monotonic() < deadline and "control_port" not in values:
            if cls.proc.poll() is not None:
                break
            try:
                with open(state) as f:
                    values = dict(line.rstrip("\n").split(" = ", 1) for line in f if " = " in line)
            except FileNotFoundError:
                pass
            time.sleep(0.05)
        if "control_port" not in values:
            with open(os.path.join(cls.dir, "out")) as f:
                sys.stderr.write(f.read())
            cls.tearDownClass()
            raise RuntimeError("kavro-sftpd did not start (see its output above)")
        cls.port = int(values["port"])
        cls.control_port = int(values["control_port"])
        cls.user = values["user"]
        with open(values["password_file"]) as f:
            cls.password = f.read().strip()
        cls.root = values["root"]
        with open(os.path.join(cls.dir, "out")) as f:
            cls.printed = f.read()

    @classmethod
    def tearDownClass(cls):
        cls.proc.terminate()
        try:
            cls.proc.wait(10)
        except subprocess.TimeoutExpired:
            cls.proc.kill()
            cls.proc.wait()
        shutil.rmtree(cls.dir, ignore_errors=True)

    def setUp(self):
        self.control = Control(self.control_port)

    def tearDown(self):
        self.control.send("fault default")
        self.control.close()

    def set_fault(self, text):
        reply = self.control.send("fault " + text)
        self.assertTrue(reply.startswith("ok fault "), reply)
        return reply

    async def connect(self):
        return await asyncssh.connect("127.0.0.1", self.port, username=self.user,
                                      password=self.password, known_hosts=None,
                                      client_keys=None, connect_timeout=10)

    async def upload(self, name, chunks, stat, timeout):
        """Writes chunks of CHUNK bytes one write each; the outcome and the remote size. The
        connection is aborted at the end, so a stalled server never holds the test."""
        conn = await asyncio.wait_for(self.connect(), timeout)
        try:
            async def transfer():
                sftp = await conn.start_sftp_client()
                f = await sftp.open("/" + name, "wb")
                for i in range(chunks):
                    await f.write(b"x" * CHUNK, i * CHUNK)
                await f.close()
                return (await sftp.stat("/" + name)).size if stat else None
            return "ok", await asyncio.wait_for(transfer(), timeout)
        finally:
            conn.abort()

    def attempt(self, name, chunks=5, stat=False, timeout=10):
        async def run():
            try:
                return await self.upload(name, chunks, stat, timeout)
            except asyncio.TimeoutError:
                return "timeout", None
            except asyncssh.PermissionDenied:
                return "refused", None
            except asyncssh.SFTPFailure as e:
                return "failure: " + str(e.reason), None
            except (asyncssh.DisconnectError, asyncssh.ConnectionLost, ConnectionError,
                    asyncssh.SFTPConnectionLost, OSError, EOFError) as e:
                return "lost", type(e).__name__
        return asyncio.run(run())

    def remote_size(self, name):
        path = os.path.join(self.root, name)
        return os.path.getsize(path) if os.path.exists(path) else None

    def stats(self):
        reply = self.control.send("stats")
        self.assertTrue(reply.startswith("ok connections="), reply)
        return dict(item.split("=", 1) for item in reply[3:].split())

    def test_printed_port_and_state_file_agree(self):
        self.assertIn("kavro-sftpd listening 127.0.0.1:%d\n" % self.port, self.printed)
        self.assertIn("kavro-sftpd control 127.0.0.1:%d\n" % self.control_port, self.printed)

    def test_each_fault_switched_at_run_time_acts_on_the_next_connection(self):
        # fault, outcome, remote size afterwards (5 writes of 1000 bytes), stat asked
        cases = [
            ("none", "ok", 5 * CHUNK, False),
            ("reject", "lost", None, False),
            ("refuse-password", "refused", None, False),
            ("disk-full", "failure: No space left on device", 0, False),
            ("disk-full:2000", "failure: No space left on device", 2 * CHUNK, False),
            ("drop-after:3000", "lost", 3 * CHUNK, False),
            ("stall:1000", "timeout", CHUNK, False),
            ("wrong-size", "ok", 5 * CHUNK, True),
        ]
        for i, (fault, outcome, size, stat) in enumerate(cases):
            with self.subTest(fault=fault):
                before = self.stats()
                self.assertEqual(self.set_fault(fault), "ok fault " + (
                    fault + ":0" if fault in ("disk-full", "stall") else fault))
                name = "case-%d" % i
                got, extra = self.attempt(name, stat=stat, timeout=3 if fault.startswith("stall") else 10)
                self.assertEqual(got, outcome, extra)
                self.assertEqual(self.remote_size(name), size)
                if stat:
                    self.assertEqual(extra, 5 * CHUNK + 1)  # wrong-size: one byte more
                after = self.stats()
                self.assertEqual(int(after["connections"]), int(before["connections"]) + 1)
                mode = fault.split(":")[0]
                acted = 0 if fault == "none" else 1
                self.assertEqual(int(after["faulted"]), int(before["faulted"]) + acted)
                if acted:
                    self.assertEqual(int(after.get(mode, 0)), int(before.get(mode, 0)) + 1)

    def test_a_fault_that_never_acts_is_not_counted(self):
        before = self.stats()
        self.set_fault("drop-after:100000")
        self.assertEqual(self.attempt("small")[0], "ok")
        after = self.stats()
        self.assertEqual(after["faulted"], before["faulted"])
        self.assertEqual(after.get("drop-after"), before.get("drop-after"))

    def test_other_host_key_presents_the_second_key(self):
        async def server_key():
            conn = await self.connect()
            try:
                return conn.get_server_host_key().get_fingerprint("sha256")
            finally:
                conn.abort()
        self.set_fault("none")
        plain = asyncio.run(server_key())
        self.set_fault("other-host-key")
        other = asyncio.run(server_key())
        self.assertNotEqual(plain, other)
        with open(os.path.join(self.dir, "state", "state")) as f:
            self.assertIn("fingerprint = %s\n" % plain, f.read())

    def test_a_connection_keeps_the_fault_it_arrived_with(self):
        self.set_fault("none")

        async def run():
            conn = await self.connect()
            try:
                sftp = await conn.start_sftp_client()
                # Switched while this connection is open: it writes on, the next one fails.
                self.set_fault("disk-full")
                f = await sftp.open("/kept", "wb")
                await asyncio.wait_for(f.write(b"y" * CHUNK, 0), 10)
                await asyncio.wait_for(f.close(), 10)
            finally:
                conn.abort()
        asyncio.run(run())
        self.assertEqual(self.remote_size("kept"), CHUNK)
        self.assertEqual(self.attempt("next")[0], "failure: No space left on device")

    def test_default_returns_to_the_fault_file(self):
        self.assertEqual(self.control.send("fault default"), "ok fault stat-fails")
        got = self.attempt("from-file", stat=True)
        self.assertEqual(got[0], "failure: stat refused")
        self.assertEqual(self.control.send("fault"), "ok fault stat-fails")
        self.set_fault("none")
        self.assertEqual(self.control.send("fault"), "ok fault none")
        self.assertEqual(self.attempt("overrides-file", stat=True), ("ok", 5 * CHUNK))

    def test_bad_commands_are_refused_and_change_nothing(self):
        self.set_fault("wrong-size")
        cases = [
            ("fault bogus", "error unknown fault mode 'bogus'"),
            ("fault drop-after", "error drop-after needs a number of bytes"),
            ("fault stall:x", "error stall takes a whole number of bytes"),
            ("fault reject:5", "error reject takes no argument"),
            ("fault none extra", "error unknown command"),
            ("faults", "error unknown command 'faults'"),
            ("", "error empty command"),
        ]
        for line, reply in cases:
            with self.subTest(line=line):
                self.assertTrue(self.control.send(line).startswith(reply))
                self.assertEqual(self.control.send("fault"), "ok fault wrong-size")
        self.assertEqual(self.control.send("ping"), "ok pong")
        self.assertTrue(self.control.send("help").startswith("ok commands: help"))

    def test_an_overlong_line_is_refused_and_the_connection_closed(self):
        reply = self.control.send("fault " + "x" * 5000)
        self.assertEqual(reply, "error line longer than 4096 bytes")
        self.assertEqual(self.control.file.readline(), b"")
        self.control.close()
        self.control = Control(self.control_port)
        self.assertEqual(self.control.send("quit"), "ok bye")
        self.assertEqual(self.control.file.readline(), b"")
        self.control.close()
        self.control = Control(self.control_port)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        print(__doc__.strip().splitlines()[-1].strip(), file=sys.stderr)
        sys.exit(2)
    SERVER = sys.argv.pop(1)
    unittest.main(verbosity=2)
