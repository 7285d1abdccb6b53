#!/usr/bin/python3
"""kavro-sftpd: the embedded SFTP server of the recording uploads (tests, scripts/run).

Serves SFTP on 127.0.0.1 with password authentication, rooted in one folder. On its first
start in a state folder it makes its own host key and a random password (file mode 0600);
later starts reuse them. Once listening it prints one line on stdout,
    kavro-sftpd listening 127.0.0.1:PORT
and writes STATE/state ("key = value" lines: port, fingerprint, user, password_file, root,
log, pid) under a temporary name renamed into place.

Fault modes for tests (--fault, the first line of --fault-file read at every connection, or
the control port's "fault" command while it runs):
    reject            the TCP connection is closed at once, before the SSH greeting
    refuse-password   every password is refused
    other-host-key    a second host key is presented (the pinned fingerprint no longer matches)
    drop-after:N      the connection is cut once more than N bytes of file data arrived
    disk-full[:N]     writes fail as a full disk would, once N bytes of file data arrived
                      (default 0: every write)
    wrong-size        stat reports one byte more than the file holds
    stat-fails        stat is refused
    stall[:N]         after N bytes of file data (default 0) the server stops answering writes
    stall-auth        the password is never answered (a client must time out)

--offer CLASS=ALG[,ALG...] (repeatable) offers only the named algorithms of one class (kex,
cipher, mac, host-key), for example --offer kex=diffie-hellman-group1-sha1: a server with
broken algorithms, for tests of clients that must refuse it. host-key=ssh-dss or ssh-rsa makes
the server present a DSA or RSA key of its own (state/host_key_dss, state/host_key_rsa), and the
state file names that key's fingerprint.

With --control-port the fault can be switched while the server runs: a line-based text interface
on 127.0.0.1 (see CONTROL_HELP); the port is printed on a second line,
    kavro-sftpd control 127.0.0.1:PORT
and written to the state file as control_port. A fault applies to the connections that arrive
after it was set; a connection keeps the fault it arrived with.

The log (STATE/sftpd.log) has one line per connection, authentication attempt, open, write
failure and fault, so a test can prove what a client did or did not send. Passwords never
appear in it.
"""

import argparse
import asyncio
import hmac
import os
import secrets
import signal
import string
import sys
import time
import warnings

warnings.filterwarnings("ignore", category=DeprecationWarning)
try:  # the cryptography package warns about ciphers asyncssh merely registers
    from cryptography.utils import CryptographyDeprecationWarning

    warnings.filterwarnings("ignore", category=CryptographyDeprecationWarning)
except ImportError:
    pass

import asyncssh  # noqa: E402

FAULTS = ("reject", "refuse-password", "other-host-key", "drop-after", "disk-full", "wrong-size",
          "stat-fails", "stall", "stall-auth")
# Modes that take a number of bytes: drop-after needs one, the others default to 0.
BYTE_FAULTS = ("drop-after", "disk-full", "stall")
CONTROL_HELP = ("commands: help | ping | fault [MODE[:N] | none | default] | stats | quit"
                " -- fault sets the fault of the connections that arrive from now on (default:"
                " back to --fault or --fault-file); stats counts connections and the faults that"
                " acted, by mode")
CONTROL_LINE_LIMIT = 4096
OFFER_CLASSES = {"kex": "kex_algs", "cipher": "encryption_algs", "mac": "mac_algs",
                 "host-key": None}
PASSWORD_LENGTH = 14


def default_state_dir():
    home = os.environ.get("KAVRO_HOME") or os.path.join(os.path.expanduser("~"), ".kavro")
    return os.path.join(home, "sftp")


def parse_fault(text):
    """Returns (mode, number) for a fault text, (None, 0) for none; raises ValueError."""
    text = (text or "").strip()
    if not text or text == "none":
        return None, 0
    mode, _, arg = text.partition(":")
    if mode not in FAULTS:
        raise ValueError("unknown fault mode %r (one of: %s)" % (mode, ", ".join(FAULTS)))
    number = 0
    if mode in BYTE_FAULTS and arg:
        if not arg.isdigit():
            raise ValueError("%s takes a whole number of bytes" % mode)
        number = int(arg)
    elif mode == "drop-after":
        raise ValueError("drop-after needs a number of bytes: drop-after:N")
    elif arg:
        raise ValueError("%s takes no argument" % mode)
    return mode, number


class Log:
    def __init__(self, path):
        self._file = open(path, "a", buffering=1, encoding="utf-8")

    def line(self, text):
        self._file.write("%s %s\n" % (time.strftime("%H:%M:%S"), text))


def write_private(path, text):
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    with os.fdopen(fd, "w") as f:
        f.write(text)


def write_atomic(path, text, mode=0o644):
    temp = path + ".tmp"
    fd = os.open(temp, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, mode)
    with os.fdopen(fd, "w") as f:
        f.write(text)
        f.flush()
        os.fsync(f.fileno())
    os.rename(temp, path)


def parse_offer(texts):
    """Returns {class: [algorithm, ...]} for the --offer texts; raises ValueError."""
    offer = {}
    for text in texts:
        name, _, algs = text.partition("=")
        if name not in OFFER_CLASSES or not algs:
            raise ValueError("--offer takes CLASS=ALG[,ALG...] with CLASS one of: %s"
                             % ", ".join(OFFER_CLASSES))
        offer[name] = algs.split(",")
    return offer


def host_key_type(offer):
    """The key type the offered host key algorithms need."""
    algs = offer.get("host-key", [])
    if any(a == "ssh-dss" for a in algs):
        return "ssh-dss", "host_key_dss"
    if any(a in ("ssh-rsa", "rsa-sha2-256", "rsa-sha2-512") for a in algs):
        return "ssh-rsa", "host_key_rsa"
    return "ecdsa-sha2-nistp256", "host_key"


def load_or_make_key(path, key_type="ecdsa-sha2-nistp256"):
    if not os.path.exists(path):
        key = asyncssh.generate_private_key(key_type)
        write_private(path, key.export_private_key().decode())
    return asyncssh.read_private_key(path)


def load_or_make_password(path):
    if not os.path.exists(path):
        alphabet = string.ascii_letters + string.digits
        write_private(path, "".join(secrets.choice(alphabet) for _ in range(PASSWORD_LENGTH)) + "\n")
    st = os.stat(path)
    if st.st_mode & 0o077:
        raise SystemExit("kavro-sftpd: %s must be private to its owner (chmod 600)" % path)
    with open(path, encoding="utf-8") as f:
        return f.read().rstrip("\r\n")


class Server:
    def __init__(self, args):
        self.args = args
        self.state = os.path.abspath(args.state_dir)
        os.makedirs(self.state, mode=0o700, exist_ok=True)
        self.root = os.path.abspath(args.root or os.path.join(self.state, "root"))
        os.makedirs(self.root, exist_ok=True)
        self.log = Log(os.path.join(self.state, "sftpd.log"))
        self.offer = parse_offer(args.offer)
        key_type, key_file = host_key_type(self.offer)
        self.key = load_or_make_key(os.path.join(self.state, key_file), key_type)
        self.other_key = load_or_make_key(os.path.join(self.state, "other_host_key"))
        self.password_file = os.path.join(self.state, "password")
        self.password = load_or_make_password(self.password_file)
        self.fixed_fault = parse_fault(args.fault)
        self.control_fault = None  # (mode, number) set through the control port, else None
        self.connections = 0
        self.hits = {}  # fault mode: connections on which it acted

    def current_fault(self):
        if self.control_fault is not None:
            return self.control_fault
        if self.args.fault_file:
            try:
                with open(self.args.fault_file, encoding="utf-8") as f:
                    return parse_fault(f.readline())
            except FileNotFoundError:
                return None, 0
            except ValueError as e:
                self.log.line("fault file ignored: %s" % e)
                return None, 0
        return self.fixed_fault


    def hit(self, mode):
        self.hits[mode] = self.hits.get(mode, 0) + 1

    def stats(self):
        faulted = sum(self.hits.values())
        modes = "".join(" %s=%d" % (m, self.hits[m]) for m in FAULTS if m in self.hits)
        return "connections=%d faulted=%d%s" % (self.connections, faulted, modes)


def fault_text(fault):
    mode, number = fault
    if mode is None:
        return "none"
    return "%s:%d" % (mode, number) if mode in BYTE_FAULTS else mode


class Connection(asyncssh.SSHServer):
    """One client connection: authentication and its fault mode."""

    def __init__(self, server, fault):
        self.server = server
        self.fault, self.fault_arg = fault
        self.received = 0
        self.conn = None
        self.acted = False
        server.connections += 1
        self.number = server.connections
        if self.fault == "other-host-key":
            self.fault_acted()

    def fault_acted(self):
        """Counts the connection's fault once, the first time it acts."""
        if not self.acted:
            self.acted = True
            self.server.hit(self.fault)

    def log(self, text):
        self.server.log.line("conn %d: %s" % (self.number, text))

    def connection_made(self, conn):
        self.conn = conn
        peer = conn.get_extra_info("peername")
        self.log("connected from %s:%s fault=%s" % (peer[0], peer[1], self.fault or "none"))

    def connection_lost(self, exc):
        self.log("closed%s" % ("" if exc is None else " (%s)" % exc))

    def begin_auth(self, username):
        self.log("auth begin user=%s" % username)
        return True

    def password_auth_supported(self):
        return True

    def public_key_auth_supported(self):
        return False

    def kbdint_auth_supported(self):
        return False

    async def validate_password(self, username, password):
        if self.fault == "stall-auth":
            self.log("auth password user=%s stalled" % username)
            await asyncio.sleep(3600)
        ok = (
            self.fault != "refuse-password"
            and hmac.compare_digest(username.encode(), self.server.args.user.encode())
            and hmac.compare_digest(password.encode(), self.server.password.encode())
        )
        self.log("auth password user=%s %s" % (username, "accepted" if ok else "refused"))
        if self.fault == "refuse-password":
            self.fault_acted()
        return ok


class FileServer(asyncssh.SFTPServer):
    """The SFTP side, rooted in the server's folder, with the write-side faults."""

    def __init__(self, chan, server):
        self.link = chan.get_connection().get_owner()
        super().__init__(chan, chroot=server.root.encode())

    def open(self, path, pflags, attrs):
        self.link.log("open %s flags=0x%x" % (path.decode(errors="replace"), pflags))
        return super().open(path, pflags, attrs)

    async def write(self, file_obj, offset, data):
        link = self.link
        link.received += len(data)
        if link.fault == "disk-full" and link.received > link.fault_arg:
            link.log("write refused: disk full")
            link.fault_acted()
            raise asyncssh.SFTPFailure("No space left on device")
        if link.fault == "drop-after" and link.received > link.fault_arg:
            link.log("dropping the connection after %d bytes" % link.received)
            link.fault_acted()
            link.conn.abort()
            raise asyncssh.SFTPConnectionLost("dropped")
        if link.fault == "stall" and link.received > link.fault_arg:
            link.log("stalling after %d bytes" % link.received)
            link.fault_acted()
            await asyncio.sleep(3600)
        return super().write(file_obj, offset, data)

    def stat(self, path):
        if self.link.fault == "stat-fails":
            self.link.log("stat refused")
            self.link.fault_acted()
            raise asyncssh.SFTPFailure("stat refused")
        attrs = asyncssh.SFTPAttrs.from_local(super().stat(path))
        if self.link.fault == "wrong-size" and attrs.size is not None:
            self.link.fault_acted()
            attrs.size += 1
        return attrs


def connection_options(server, fault):
    """The options of one connection: its fault and the host key it presents."""
    key = server.other_key if fault[0] == "other-host-key" else server.key
    algs = {OFFER_CLASSES[name]: value for name, value in server.offer.items()
            if OFFER_CLASSES[name]}
    options = asyncssh.SSHServerConnectionOptions(
        server_factory=lambda: Connection(server, fault),
        server_host_keys=[key],
        sftp_factory=lambda chan: FileServer(chan, server),
        allow_scp=False,
        agent_forwarding=False,
        x11_forwarding=False,
        login_timeout=30,
        **algs,
    )
    if "host-key" in server.offer:
        wanted = [a.encode() for a in server.offer["host-key"]]
        options.server_host_keys = type(options.server_host_keys)(
            (alg, pair) for alg, pair in options.server_host_keys.items() if alg in wanted)
    return options


class Rejected(asyncio.Protocol):
    """A connection of the reject fault: closed as soon as it arrives."""

    def __init__(self, server):
        server.connections += 1
        self.number = server.connections
        self.server = server

    def connection_made(self, transport):
        self.server.log.line("conn %d: rejected at once (fault reject)" % self.number)
        self.server.hit("reject")
        transport.abort()


def control_reply(server, line):
    """One control command's reply line."""
    words = line.split()
    if not words:
        return "error empty command (try help)"
    command, rest = words[0], words[1:]
    if command == "help" and not rest:
        return "ok " + CONTROL_HELP
    if command == "ping" and not rest:
        return "ok pong"
    if command == "stats" and not rest:
        return "ok " + server.stats()
    if command == "fault" and not rest:
        return "ok fault " + fault_text(server.current_fault())
    if command == "fault" and len(rest) == 1:
        if rest[0] == "default":
            server.control_fault = None
        else:
            try:
                server.control_fault = parse_fault(rest[0])
            except ValueError as e:
                return "error %s" % e
        text = fault_text(server.current_fault())
        server.log.line("control: fault %s" % text)
        return "ok fault " + text
    return "error unknown command %r (try help)" % line.strip()


async def serve_control(server, reader, writer):
    """One control connection: a reply line for every command line, until quit or EOF."""
    try:
        while True:
            try:
                raw = await reader.readuntil(b"\n")
            except asyncio.IncompleteReadError as e:
                raw = e.partial
                if not raw:
                    break
            except asyncio.LimitOverrunError:
                writer.write(b"error line longer than %d bytes\n" % CONTROL_LINE_LIMIT)
                break
            line = raw.decode("utf-8", errors="replace").strip()
            if line == "quit":
                writer.write(b"ok bye\n")
                break
            writer.write((control_reply(server, line) + "\n").encode())
            await writer.drain()
            if not raw.endswith(b"\n"):
                break
    except (ConnectionError, OSError):
        pass
    finally:
        writer.close()


async def serve(server):
    loop = asyncio.get_running_loop()

    def make_connection():
        # The fault (and with it the host key) is chosen when the TCP connection arrives.
        fault = server.current_fault()
        if fault[0] == "reject":
            return Rejected(server)
        options = connection_options(server, fault)
        return asyncssh.SSHServerConnection(loop, options, None, None)

    listener = await loop.create_server(make_connection, "127.0.0.1", server.args.port)
    port = listener.sockets[0].getsockname()[1]
    control = None
    control_line = ""
    if server.args.control_port is not None:
        control = await asyncio.start_server(
            lambda r, w: serve_control(server, r, w), "127.0.0.1", server.args.control_port,
            limit=CONTROL_LINE_LIMIT)
        control_port = control.sockets[0].getsockname()[1]
        control_line = "control_port = %d\n" % control_port
    fingerprint = server.key.get_fingerprint("sha256")
    write_atomic(
        os.path.join(server.state, "state"),
        "port = %d\nfingerprint = %s\nuser = %s\npassword_file = %s\nroot = %s\nlog = %s\npid = %d\n%s"
        % (port, fingerprint, server.args.user, server.password_file, server.root,
           os.path.join(server.state, "sftpd.log"), os.getpid(), control_line),
    )
    server.log.line("listening 127.0.0.1:%d fingerprint %s" % (port, fingerprint))
    print("kavro-sftpd listening 127.0.0.1:%d" % port, flush=True)
    if control is not None:
        print("kavro-sftpd control 127.0.0.1:%d" % control_port, flush=True)
    stop = asyncio.Event()
    for sig in (signal.SIGINT, signal.SIGTERM):
        loop.add_signal_handler(sig, stop.set)
    await stop.wait()
    listener.close()
    if control is not None:
        control.close()
    server.log.line("stopped")


def main(argv):
    parser = argparse.ArgumentParser(
        prog="kavro-sftpd",
        description="Embedded SFTP server of the KAVRO recording uploads, on 127.0.0.1.",
        epilog="Fault modes: reject, refuse-password, other-host-key, drop-after:N, disk-full[:N], "
        "wrong-size, stat-fails, stall[:N], stall-auth. Stops cleanly on SIGINT or SIGTERM.",
    )
    parser.add_argument("--state-dir", default=default_state_dir(),
                        help="host keys, password, state file and log (default $KAVRO_HOME/sftp)")
    parser.add_argument("--root", help="folder served as / (default STATE/root)")
    parser.add_argument("--port", type=int, default=0, help="TCP port on 127.0.0.1 (default 0: a free one)")
    parser.add_argument("--user", default="kavro-rec", help="account name (default kavro-rec)")
    parser.add_argument("--fault", default="", help="fault mode for every connection")
    parser.add_argument("--fault-file", help="file whose first line is the fault mode, read at every connection")
    parser.add_argument("--offer", action="append", default=[], metavar="CLASS=ALG[,ALG...]",
                        help="offer only these algorithms of one class: kex, cipher, mac or host-key "
                        "(repeatable)")
    parser.add_argument("--control-port", type=int, default=None, metavar="N",
                        help="control port on 127.0.0.1 to switch the fault while running (0: a free one)")
    args = parser.parse_args(argv)
    if not 0 <= args.port <= 65535:
        parser.error("--port must be 0-65535")
    if args.control_port is not None and not 0 <= args.control_port <= 65535:
        parser.error("--control-port must be 0-65535")
    try:
        parse_fault(args.fault)
        parse_offer(args.offer)
    except ValueError as e:
        parser.error(str(e))
    server = Server(args)
    asyncio.run(serve(server))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
