"""The checks at the end of a soak, from what the soak saw (soak_ledger.py), the SFTP server's
folder, the phone's folders and the console's own log.

What each record information file must have led to follows from its call as the phone saw it:
- answered with 4 s of talk or more (a connected call): its recording on the server under its
  record line's name, whole, with its metadata file, or the error log of its give-up (beside
  which a recording cut short by a broken connection may stay, without a metadata file: the
  client removes a partial file only over a connection that still works);
- not answered, though it lasted 4 s or more by its file's name (the call log then gives 0
  seconds, which the sweep counts as a connected call without a recording): the error log of the
  give-up that follows;
- answered with 1-3 s of talk: not a connected call while the call log remembers it, a connected
  one once a kill has emptied it; either way a recording that arrives must be whole;
- not answered and shorter: nothing.
A record information file may go only once its upload succeeded (both files on the server when
it went), at its give-up, when its call was not connected, or when it had no call ID.
"""

import glob
import os
import re

UPLOAD_OK = re.compile(r"FtpWrite m4a send success IP\(.*?\) \((.*)\) to \(/upload/(.*)\.m4a\) ")
GIVE_UP = re.compile(r"FtpWrite m4atxt\.err send (success|fail) IP\(.*?\) \(.*\) to\(/upload/(.*)"
                     r"\.m4atxt\.err\) ")
NOT_CONNECTED = re.compile(r"Call is not connected remove file\((.*)\) result\(")
NO_CALL_ID = re.compile(r"callid is empty\((.*)\) telnum\(")
SIZE_OF_META = re.compile(r"^size\((\d+)\) ")


class ConsoleLog:
    """The lines of the console's application log that tell what the sweep decided."""

    def __init__(self, log_dir):
        self.uploads = {}         # record line: local recording path uploaded for it
        self.give_ups = {}        # record line: [True when its error log arrived, ...]
        self.not_connected = set()  # record file paths
        self.no_call_id = set()
        for path in sorted(glob.glob(os.path.join(log_dir, "*.log"))):
            with open(path, encoding="utf-8", errors="replace") as f:
                for line in f:
                    self.read(line.rstrip("\n"))

    def read(self, line):
        m = UPLOAD_OK.search(line)
        if m:
            self.uploads[m.group(2)] = m.group(1)
        m = GIVE_UP.search(line)
        if m:
            self.give_ups.setdefault(m.group(2), []).append(m.group(1) == "success")
        m = NOT_CONNECTED.search(line)
        if m:
            self.not_connected.add(m.group(1))
        m = NO_CALL_ID.search(line)
        if m:
            self.no_call_id.add(m.group(1))

    def mentioning(self, log_dir, texts, limit=8):
        """The last log lines that hold any of texts (evidence for a finding)."""
        found = []
        for path in sorted(glob.glob(os.path.join(log_dir, "*.log"))):
            with open(path, encoding="utf-8", errors="replace") as f:
                found += [l.rstrip("\n") for l in f if any(t in l for t in texts if t)]
        return found[-limit:]


def expectation(record, call):
    if call is None:
        return "unknown"
    if call.answered and call.talk_s >= 4:
        return "recording"
    seconds = record.call_seconds()
    if not call.answered and seconds is not None and seconds >= 4:
        return "error log"
    return "either" if call.answered else "nothing"


def whole_upload(files, size):
    """The recording arrived whole with a metadata file that names its size."""
    if files is None or files["m4a"] is None or files["m4atxt"] is None or size is None:
        return False
    m = SIZE_OF_META.match(files["meta"] or "")
    return files["m4a"] == size and m is not None and int(m.group(1)) == size


class Checks:
    def __init__(self, ledger, log_dir, drain):
        from soak_ledger import server_files
        self.ledger = ledger
        self.log_dir = log_dir
        self.log = ConsoleLog(log_dir)
        self.drain = drain  # (passed, what the drain's end showed)
        self.server_files = server_files
        self.findings = []
        self.figures = {"recordings": 0, "error logs": 0, "not connected": 0, "either": 0,
                        "give-ups": 0, "give-ups whose error log failed": 0,
                        "cut recordings beside a give-up's error log": 0}

    def find(self, what, evidence=()):
        self.findings.append((what, list(evidence)))

    def evidence(self, record, call):
        texts = [record.name]
        if record.line:
            texts.append(record.line)
        lines = ["record information file %s, record line %s" % (record.name, record.line)]
        if call:
            lines.append("call: %s, %s, %d s of talk, recording %s" % (
                call.number, "answered" if call.answered else "not answered", call.talk_s,
                call.recording or "none"))
        return lines + ["log: " + l for l in self.log.mentioning(self.log_dir, texts)]

    def run(self):
        ledger = self.ledger
        path_of = lambda r: os.path.join(ledger.record_dir, r.name)
        for line, results in self.log.give_ups.items():
            self.figures["give-ups"] += 1
            if not any(results):
                self.figures["give-ups whose error log failed"] += 1
        for record in ledger.records.values():
            call = ledger.call_of(record.line) if record.line else None
            want = expectation(record, call)
            if record.line is None:
                self.find("a record information file that could not be read", [record.name])
                continue
            if call is None:
                self.find("a record line that no call of the phone carried", [record.line])
                continue
            files = self.server_files(ledger.upload_dir, record.line)
            size = call.recording_size
            # What arrived.
            if want == "recording":
                if whole_upload(files, size):
                    self.figures["recordings"] += 1
                elif self.whole_error_log(record.line, files):
                    self.figures["error logs"] += 1
                else:
                    self.find("a connected call's recording is not on the server, nor the error "
                              "log of its give-up", self.evidence(record, call) + [
                                  "server: %s" % describe(files, size, self.error_log_size(
                                      record.line))])
            elif want == "error log":
                if self.whole_error_log(record.line, files):
                    self.figures["error logs"] += 1
                else:
                    self.find("a call counted as connected without a recording: the error log of "
                              "its give-up is not on the server", self.evidence(record, call) + [
                                  "server: %s" % describe(files, size, self.error_log_size(
                                      record.line))])
            else:
                self.figures["either" if want == "either" else "not connected"] += 1
            if files["m4a"] is not None and files["m4a"] != size:
                if self.cut_beside_give_up(record.line, files):
                    self.figures["cut recordings beside a give-up's error log"] += 1
                else:
                    self.find("a recording on the server that is not the call's whole recording",
                              self.evidence(record, call) + ["server: %s" % describe(files, size)])
            if files["m4atxt"] is not None and files["m4a"] != size:
                # The metadata goes only after its recording arrived whole: a retry took it away.
                self.find("a metadata file on the server beside no whole recording: an upload "
                          "destroyed after it arrived",
                          self.evidence(record, call) + ["server: %s" % describe(files, size)])
            uploaded = self.log.uploads.get(record.line)
            if uploaded is not None and uploaded != call.recording:
                self.find("a call uploaded with another call's recording",
                          self.evidence(record, call) + ["uploaded: " + uploaded])
            # How it went.
            if record.refused:
                self.find("a record information file set aside (.refused): never uploaded",
                          self.evidence(record, call))
            elif record.removed_at is None:
                self.find("a record information file never decided", self.evidence(record, call))
            elif not self.removal_justified(record, call, want, size, path_of(record)):
                self.find("a record information file removed before its upload succeeded or "
                          "its give-up", self.evidence(record, call) + [
                              "server when it went: %s" % describe(record.at_removal, size)])
        self.check_recordings()
        self.check_server_names()
        self.check_counters()

    def cut_beside_give_up(self, line, files):
        """A recording cut short by an upload whose connection broke (or whose console was killed)
        stays where the server could not be asked to remove it; when the call was then given up,
        its error log beside it says so. Without a metadata file it never looked like an
        arrival; a cut recording beside a metadata file is one destroyed after it arrived."""
        return files["m4atxt"] is None and self.whole_error_log(line, files)

    def error_log_size(self, line):
        return self.ledger.error_log_sizes.get(line)

    def whole_error_log(self, line, files):
        """The error log is on the server, as long as the console's last one was (when the soak
        saw it; a log written before a kill may have gone unseen, and then any size counts)."""
        want = self.error_log_size(line)
        return files["err"] is not None and (want is None or files["err"] >= want)

    def removal_justified(self, record, call, want, size, path):
        if whole_upload(record.at_removal, size):
            return True
        if record.line in self.log.give_ups:
            return True
        if want in ("nothing", "either") and path not in self.log.no_call_id:
            # A call that was not connected may go, with or without its log line (which comes
            # after the removal: a kill in between leaves none).
            return True
        if path in self.log.no_call_id:
            items = call.record_info.split("__")
            if len(items) > 5 and items[5]:
                self.find("a record removed for an empty call ID that it had",
                          self.evidence(record, call))
            return True
        if path in self.log.not_connected:
            if want in ("recording", "error log"):
                self.find("a connected call's record removed as not connected",
                          self.evidence(record, call))
            return True
        return False

    def check_recordings(self):
        for name, how in self.ledger.recordings_removed:
            self.find("a recording %s from the phone's folder" % how, [name])
        for call in self.ledger.calls:
            if call.recording and not os.path.exists(call.recording):
                self.find("a recording the phone made is gone", [call.recording])

    def check_server_names(self):
        lines = {r.line for r in self.ledger.records.values() if r.line}
        for name in sorted(os.listdir(self.ledger.upload_dir)):
            for suffix in (".m4a", ".m4atxt", ".m4atxt.err"):
                if name.endswith(suffix):
                    if name[:-len(suffix)] not in lines:
                        self.find("a file on the server under a name no record line has", [name])
                    break

    def check_counters(self):
        passed, shown = self.drain
        if not passed:
            self.find("the lobby's record counter did not end at 0 (the logout at the end was "
                      "not taken)", shown)
        left = self.ledger.records_left()
        if left:
            self.find("record information files left at the end", left)
        decided = {r.line for r in self.ledger.records.values() if r.removed_at is not None}
        for name in self.ledger.count_files():
            what = ("an error count file left behind by a decided record" if name in decided
                    else "an error count file left at the end")
            self.find(what, [os.path.join(self.ledger.count_dir, name)])


def describe(files, size, error_log_size=None):
    if files is None:
        return "not looked at"
    return "recording %s (the phone's is %s), metadata %s, error log %s%s" % (
        files["m4a"] if files["m4a"] is not None else "absent", size,
        "present" if files["m4atxt"] is not None else "absent",
        files["err"] if files["err"] is not None else "absent",
        "" if error_log_size is None else " (the console's was %d)" % error_log_size)
