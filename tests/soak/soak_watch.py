"""What the soak watches while it runs: the phone's folders through inotify (every record
information file made and removed, every recording removed, at the moment it happens) and the
files that grow line by line (the desktop host's journal, the SFTP server's log).
"""

import ctypes
import ctypes.util
import errno
import os
import select
import struct

IN_CLOSE_WRITE = 0x008
IN_MOVED_FROM = 0x040
IN_MOVED_TO = 0x080
IN_CREATE = 0x100
IN_DELETE = 0x200
IN_DELETE_SELF = 0x400
IN_Q_OVERFLOW = 0x4000
IN_NONBLOCK = 0o4000
IN_CLOEXEC = 0o2000000

_EVENT = struct.Struct("iIII")
_libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)


class Inotify:
    """Events of a few folders: (folder, name, mask) in the order they happened."""

    def __init__(self):
        self.fd = _libc.inotify_init1(IN_NONBLOCK | IN_CLOEXEC)
        if self.fd < 0:
            raise OSError(ctypes.get_errno(), "inotify_init1")
        self.folders = {}  # watch descriptor: folder
        self.overflowed = False

    def watch(self, folder, mask):
        wd = _libc.inotify_add_watch(self.fd, os.fsencode(folder), mask)
        if wd < 0:
            raise OSError(ctypes.get_errno(), "inotify_add_watch %s" % folder)
        self.folders[wd] = folder

    def read(self, timeout):
        """The events that arrive within timeout seconds (at once when some are waiting)."""
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if not ready:
            return []
        events = []
        while True:
            try:
                data = os.read(self.fd, 1 << 16)
            except BlockingIOError:
                break
            except OSError as e:
                if e.errno == errno.EINTR:
                    continue
                raise
            offset = 0
            while offset + _EVENT.size <= len(data):
                wd, mask, _cookie, length = _EVENT.unpack_from(data, offset)
                raw = data[offset + _EVENT.size:offset + _EVENT.size + length]
                offset += _EVENT.size + length
                if mask & IN_Q_OVERFLOW:
                    self.overflowed = True
                    continue
                name = os.fsdecode(raw.rstrip(b"\0"))
                events.append((self.folders.get(wd, "?"), name, mask))
        return events

    def close(self):
        os.close(self.fd)


class Tail:
    """The whole lines a growing file gained since the last look."""

    def __init__(self, path):
        self.path = path
        self.offset = 0
        self.partial = b""

    def lines(self):
        try:
            with open(self.path, "rb") as f:
                f.seek(self.offset)
                data = f.read()
        except FileNotFoundError:
            return []
        self.offset += len(data)
        data = self.partial + data
        *done, self.partial = data.split(b"\n")
        return [d.decode("utf-8", errors="replace") for d in done]


def unescape_journal_field(text):
    """A journal field as written: \\t, \\n, \\r and \\\\ stand for themselves."""
    out = []
    i = 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            out.append({"t": "\t", "n": "\n", "r": "\r", "\\": "\\"}.get(text[i + 1],
                                                                        text[i + 1]))
            i += 2
            continue
        out.append(c)
        i += 1
    return "".join(out)


def parse_journal_line(line):
    """(kind, fields) of one journal line; None for a line that is not one."""
    parts = line.split("\t")
    if len(parts) < 2:
        return None
    return parts[1], [unescape_journal_field(p) for p in parts[2:]]
