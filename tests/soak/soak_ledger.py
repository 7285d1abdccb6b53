"""What happened, as the soak saw it happen: every call the phone made (from the desktop host's
journal), every record information file the console wrote and when it went (inotify on the
record-text folder, with what the SFTP server held at that moment), every recording removed from
the phone's folder, and the error count files the soak aged while the console was down.
"""

import os
import re
import time

from soak_watch import IN_CLOSE_WRITE, IN_DELETE, IN_MOVED_FROM, IN_MOVED_TO, parse_journal_line

# What the soak watches in each folder of the phone.
RECORD_EVENTS = IN_MOVED_TO | IN_CLOSE_WRITE | IN_DELETE | IN_MOVED_FROM
RECORDING_EVENTS = IN_DELETE | IN_MOVED_FROM
ERROR_LOG_EVENTS = IN_CLOSE_WRITE  # each failure appends a line and closes the error log

RECORD_NAME = re.compile(r"^(\d{8})_(\d{6})__(\d{8})_(\d{6})\.txt$")
COUNT_LINE = re.compile(r"^(\d+)/(\d{14})$")
AGE_MINUTES = 721  # past the longest wait of the retry schedule (720 minutes)


class PhoneCall:
    """One call the phone placed, as its journal tells it."""

    def __init__(self, host_run, number, record_info):
        self.host_run = host_run
        self.number = number
        self.record_info = record_info
        self.answered = False
        self.ended = False
        self.reason = None
        self.talk_s = 0
        self.recording = ""
        self.recording_size = None  # as the phone finished it (the call's end)

    @property
    def cut(self):
        """Placed but never ended: the console (and the phone with it) was killed first."""
        return not self.ended


class RecordFile:
    """One record information file the console made."""

    def __init__(self, name, line, seen_at):
        self.name = name
        self.line = line              # its record line, None when it could not be read
        self.seen_at = seen_at
        self.removed_at = None
        self.refused = False          # renamed to .refused (never taken again)
        self.at_removal = None        # the server's files of its line when it went

    def call_seconds(self):
        """D of the sweep: seconds from the start stamp to the end stamp of its name."""
        m = RECORD_NAME.match(self.name)
        if not m:
            return None
        start = time.mktime(time.strptime(m.group(1) + m.group(2), "%Y%m%d%H%M%S"))
        end = time.mktime(time.strptime(m.group(3) + m.group(4), "%Y%m%d%H%M%S"))
        return int(end - start)


def server_files(upload_dir, line):
    """What the SFTP server holds for a record line: sizes of the recording, the metadata file and
    the error log (None when absent), and the metadata text."""
    def size(suffix):
        try:
            return os.path.getsize(os.path.join(upload_dir, line + suffix))
        except OSError:
            return None
    meta_text = None
    try:
        with open(os.path.join(upload_dir, line + ".m4atxt"), encoding="utf-8",
                  errors="replace") as f:
            meta_text = f.read()
    except OSError:
        pass
    return {"m4a": size(".m4a"), "m4atxt": size(".m4atxt"), "err": size(".m4atxt.err"),
            "meta": meta_text}


class Ledger:
    def __init__(self, data_dir, upload_dir):
        self.data = data_dir
        self.record_dir = os.path.join(data_dir, "RecordTxt")
        self.recording_dir = os.path.join(data_dir, "Recordings", "Call")
        self.count_dir = os.path.join(data_dir, "ErrTxt")
        self.meta_dir = os.path.join(data_dir, "M4aTxt")
        self.upload_dir = upload_dir
        self.calls = []
        self.host_runs = 0
        self.records = {}             # name: RecordFile
        self.recordings_removed = []  # (name, how)
        self.rejected_calls = 0
        self.last_record_seen = None  # monotonic time of the latest record file
        self.error_log_sizes = {}     # record line: size of its error log after the last line
        self.aged = 0

    def watch(self, inotify):
        # Made before the host starts (it keeps folders that exist, and makes its own 0700).
        for folder in (self.data, self.record_dir, os.path.dirname(self.recording_dir),
                       self.recording_dir, self.count_dir, self.meta_dir):
            if not os.path.isdir(folder):
                os.mkdir(folder, 0o700)
        inotify.watch(self.record_dir, RECORD_EVENTS)
        inotify.watch(self.recording_dir, RECORDING_EVENTS)
        inotify.watch(self.meta_dir, ERROR_LOG_EVENTS)

    # ---- the journal ----

    def journal(self, lines):
        for raw in lines:
            parsed = parse_journal_line(raw)
            if parsed is None:
                continue
            kind, fields = parsed
            if kind == "start":
                self.host_runs += 1
            elif kind == "call" and len(fields) >= 2:
                self.calls.append(PhoneCall(self.host_runs, fields[0], fields[1]))
            elif kind == "call-rejected":
                self.rejected_calls += 1
            elif kind == "answered" and self.open_call():
                self.open_call().answered = True
            elif kind == "call-end" and len(fields) >= 4 and self.open_call():
                call = self.open_call()
                call.ended = True
                call.reason = fields[0]
                call.talk_s = int(fields[2]) if fields[2].isdigit() else 0
                call.recording = fields[3]
                try:
                    call.recording_size = os.path.getsize(call.recording) if call.recording else None
                except OSError:
                    call.recording_size = None

    def open_call(self):
        """The outbound call of the current host run that has not ended."""
        if self.calls and not self.calls[-1].ended and self.calls[-1].host_run == self.host_runs:
            return self.calls[-1]
        return None

    def ended_calls(self):
        return sum(1 for c in self.calls if c.ended)

    def call_of(self, line):
        """The call whose record information text is this record line."""
        for call in self.calls:
            if call.record_info == line:
                return call
        return None

    # ---- the folders ----

    def events(self, events, now):
        for folder, name, mask in events:
            if folder == self.record_dir:
                self.record_event(name, mask, now)
            elif folder == self.recording_dir and mask & (IN_DELETE | IN_MOVED_FROM):
                self.recordings_removed.append((name, "removed" if mask & IN_DELETE
                                                else "moved away"))
            elif folder == self.meta_dir and name.endswith(".m4atxt.err"):
                # The give-up uploads the error log as its last failure left it.
                try:
                    size = os.path.getsize(os.path.join(self.meta_dir, name))
                except OSError:
                    continue
                self.error_log_sizes[name[:-len(".m4atxt.err")]] = size

    def record_event(self, name, mask, now):
        if name.startswith("."):
            return  # a record being written (".part"): it counts once renamed into place
        if name.endswith(".refused") and mask & IN_MOVED_TO:
            original = name[:-len(".refused")]
            if original in self.records:
                self.records[original].refused = True
            return
        if mask & (IN_MOVED_TO | IN_CLOSE_WRITE):
            known = self.records.get(name)
            if known is None or known.removed_at is not None:
                self.records[name] = RecordFile(name, self.read_line(name), now)
                self.last_record_seen = now
            elif known.line is None:
                known.line = self.read_line(name)
        elif mask & (IN_DELETE | IN_MOVED_FROM):
            record = self.records.get(name)
            if record is None:
                # Made before the soak watched (cannot happen in a fresh folder): note it.
                record = self.records[name] = RecordFile(name, None, now)
            record.removed_at = now
            if record.line is not None:
                record.at_removal = server_files(self.upload_dir, record.line)

    def read_line(self, name):
        try:
            with open(os.path.join(self.record_dir, name), "rb") as f:
                first = f.read(500).split(b"\n")[0]
        except OSError:
            return None
        text = first.decode("utf-8", errors="replace").rstrip(" \t\r\n")
        return text or None

    def records_left(self):
        """Record information files the sweep has still to decide (the folder as it is now)."""
        try:
            names = os.listdir(self.record_dir)
        except FileNotFoundError:
            return []
        return sorted(n for n in names if not n.startswith(".") and not n.endswith(".refused"))

    def count_files(self):
        try:
            return sorted(n for n in os.listdir(self.count_dir) if not n.startswith("."))
        except FileNotFoundError:
            return []

    def age_count_files(self):
        """Moves the failure time of every error count file back past the longest wait of the
        retry schedule: the hours a phone stays off, while the console is down. Returns how many
        were aged."""
        aged = 0
        stamp = time.strftime("%Y%m%d%H%M%S", time.localtime(time.time() - AGE_MINUTES * 60))
        for name in self.count_files():
            path = os.path.join(self.count_dir, name)
            try:
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read().strip()
            except OSError:
                continue
            m = COUNT_LINE.match(text)
            if not m:
                continue  # a damaged count is the console's to handle, left as it is
            temp = os.path.join(self.count_dir, ".soak-aged")
            fd = os.open(temp, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
            with os.fdopen(fd, "w") as f:
                f.write("%s/%s" % (m.group(1), stamp))
                f.flush()
                os.fsync(f.fileno())
            os.rename(temp, path)
            aged += 1
        self.aged += aged
        return aged
