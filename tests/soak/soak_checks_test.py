#!/usr/bin/python3
"""The soak's end checks (soak_checks.py) on small worlds built by hand: each case is one call
and its record information file in a state the console could leave behind, and the findings the
checks must report for it (none for a sound outcome). A check that cannot fail would let the
soak pass over a loss."""

import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from soak_checks import Checks  # noqa: E402
from soak_ledger import Ledger, PhoneCall, RecordFile, server_files  # noqa: E402

LINE = ("127.0.0.1__agent01__svc01__%ea%b9%80__OUT__20270102101000000001__01099998888__"
        "01050000001__20270102__101000__S00001__0__0")
OTHER = LINE.replace("S00001", "S00002").replace("000001__", "000002__")
NAME = "20270102_101000__20270102_101012.txt"      # 12 s from start to end
SHORT_NAME = "20270102_101000__20270102_101003.txt"  # 3 s
AUDIO = 8032  # 8 s of talk

NOT_ON_SERVER = "a connected call's recording is not on the server"
NO_ERROR_LOG = "a call counted as connected without a recording"
NOT_WHOLE = "a recording on the server that is not the call's whole recording"
EARLY = "a record information file removed before its upload succeeded or its give-up"
AS_NOT_CONNECTED = "a connected call's record removed as not connected"
UNDECIDED = "a record information file never decided"
REFUSED = "a record information file set aside (.refused)"
RECORDING_GONE = "a recording the phone made is gone"
RECORDING_REMOVED = "a recording removed from the phone's folder"
UNKNOWN_NAME = "a file on the server under a name no record line has"
COUNTER = "the lobby's record counter did not end at 0"
RECORDS_LEFT = "record information files left at the end"
COUNT_LEFT = "an error count file left behind by a decided record"
OTHER_RECORDING = "a call uploaded with another call's recording"
NO_ID = "a record removed for an empty call ID that it had"
DESTROYED = "a metadata file on the server beside no whole recording"


class World:
    """A data folder, a server folder and a console log, with one call in them."""

    def __init__(self, root):
        self.data = os.path.join(root, "desk")
        self.upload = os.path.join(root, "upload")
        self.ledger = Ledger(self.data, self.upload)
        for folder in (self.ledger.record_dir, self.ledger.recording_dir, self.ledger.count_dir,
                       self.ledger.meta_dir, self.upload, os.path.join(self.data, "Log")):
            os.makedirs(folder, exist_ok=True)
        self.log_lines = []
        self.drain = (True, [])

    def call(self, answered, talk_s, line=LINE, size=AUDIO):
        call = PhoneCall(1, "01050000001", line)
        call.answered = answered
        call.ended = True
        call.talk_s = talk_s
        if answered:
            call.recording = os.path.join(self.ledger.recording_dir,
                                          "통화 녹음 %s_270102_101001.m4a" % line[-12:])
            with open(call.recording, "wb") as f:
                f.write(b"\0" * size)
            call.recording_size = size
        self.ledger.calls.append(call)
        return call

    def record(self, name=NAME, line=LINE):
        record = RecordFile(name, line, 0.0)
        self.ledger.records[name] = record
        with open(os.path.join(self.ledger.record_dir, name), "w") as f:
            f.write(line)
        return record

    def remove(self, record):
        """The record information file goes now, with the server as it is."""
        os.remove(os.path.join(self.ledger.record_dir, record.name))
        record.removed_at = 1.0
        record.at_removal = server_files(self.upload, record.line)

    def server(self, suffix, size=None, text=None, line=LINE):
        with open(os.path.join(self.upload, line + suffix), "wb") as f:
            f.write(text.encode() if text is not None else b"\0" * size)

    def upload_whole(self, line=LINE, size=AUDIO, meta_size=None):
        self.server(".m4a", size=size, line=line)
        self.server(".m4atxt", text="size(%d) model(KAVRO-DESK) OS(x) version(3.1.0) version "
                    "code(310)" % (meta_size if meta_size is not None else size), line=line)

    def log(self, text):
        self.log_lines.append("10:10:20:000 " + text)

    def findings(self):
        with open(os.path.join(self.data, "Log", "20270102_01099998888.log"), "w") as f:
            f.write("".join(l + "\n" for l in self.log_lines))
        checks = Checks(self.ledger, os.path.join(self.data, "Log"), self.drain)
        checks.run()
        return sorted({what for what, _ in checks.findings})


def record_path(w, name=NAME):
    return os.path.join(w.ledger.record_dir, name)


def uploaded_then_removed(w):
    call = w.call(True, 8)
    record = w.record()
    w.upload_whole()
    w.log("FtpWrite m4a send success IP(127.0.0.1) (%s) to (/upload/%s.m4a) time(5ms) size(%d)"
          % (call.recording, LINE, AUDIO))
    w.remove(record)


def removed_then_uploaded(w):
    w.call(True, 8)
    record = w.record()
    w.remove(record)
    w.upload_whole()


def nothing_arrived(w):
    w.call(True, 8)
    w.remove(w.record())


def partial_recording_removed(w):
    w.call(True, 8)
    record = w.record()
    w.upload_whole(size=3000, meta_size=AUDIO)
    w.remove(record)


def metadata_names_another_size(w):
    w.call(True, 8)
    record = w.record()
    w.upload_whole(meta_size=AUDIO - 1)
    w.remove(record)


def gave_up_with_its_error_log(w, connected=True):
    w.call(connected, 8 if connected else 0)
    record = w.record()
    w.server(".m4atxt.err", text="2027-01-02 10:10:20 : send failed\n")
    w.log("FtpWrite m4atxt.err send success IP(127.0.0.1) (/x.m4atxt.err) to(/upload/%s"
          ".m4atxt.err) time(3ms)" % LINE)
    w.remove(record)


def gave_up_beside_a_cut_recording(w, metadata=False, error_log=True, recording=0):
    # The last attempts broke their connections after the remote open: the cut recording stays.
    w.call(True, 8)
    record = w.record()
    if recording is not None:
        w.server(".m4a", size=recording)
    if metadata:
        w.server(".m4atxt", text="size(%d) model(KAVRO-DESK) OS(x) version(3.1.0) version "
                 "code(310)" % AUDIO)
    w.log("partial remote file (/upload/%s.m4a) left after 0 bytes: the connection is gone" % LINE)
    if error_log:
        w.server(".m4atxt.err", text="2027-01-02 10:10:20 : send failed\n")
    w.log("FtpWrite m4atxt.err send %s IP(127.0.0.1) (/x.m4atxt.err) to(/upload/%s"
          ".m4atxt.err) time(3ms)" % ("success" if error_log else "fail", LINE))
    w.remove(record)


def gave_up_and_lost_its_error_log(w, connected=False):
    w.call(connected, 8 if connected else 0)
    record = w.record()
    w.log("FtpWrite m4atxt.err send fail IP(127.0.0.1) (/x.m4atxt.err) to(/upload/%s"
          ".m4atxt.err) time(3ms)" % LINE)
    w.remove(record)


def not_connected(w, answered=False, talk=0, name=SHORT_NAME):
    w.call(answered, talk)
    record = w.record(name)
    w.remove(record)
    w.log("Call is not connected remove file(%s) result(0)" % record_path(w, name))


def not_connected_without_its_log_line(w):
    # Killed between the removal and its log line: the call itself says it was not connected.
    w.call(False, 0)
    w.remove(w.record(SHORT_NAME))


def gave_up_with_a_cut_error_log(w):
    w.call(False, 0)
    record = w.record()
    w.ledger.error_log_sizes[LINE] = 200
    w.server(".m4atxt.err", size=120)
    w.log("FtpWrite m4atxt.err send fail IP(127.0.0.1) (/x.m4atxt.err) to(/upload/%s"
          ".m4atxt.err) time(3000ms)" % LINE)
    w.remove(record)


def never_decided(w):
    w.call(True, 8)
    w.record()


def refused(w):
    w.call(True, 8)
    record = w.record()
    w.remove(record)
    record.refused = True


def recording_deleted(w):
    uploaded_then_removed(w)
    os.remove(w.ledger.calls[0].recording)
    w.ledger.recordings_removed.append((os.path.basename(w.ledger.calls[0].recording), "removed"))


def stray_server_file(w):
    uploaded_then_removed(w)
    w.server(".m4a", size=10, line=OTHER)


def count_file_left(w):
    uploaded_then_removed(w)
    with open(os.path.join(w.ledger.count_dir, LINE), "w") as f:
        f.write("0/20270102101020")


def another_calls_recording(w):
    call = w.call(True, 8)
    record = w.record()
    w.upload_whole()
    w.log("FtpWrite m4a send success IP(127.0.0.1) (%s) to (/upload/%s.m4a) time(5ms) size(%d)"
          % (call.recording.replace("101001", "101101"), LINE, AUDIO))
    w.remove(record)


def logout_refused(w):
    uploaded_then_removed(w)
    w.drain = (False, ["파일 전송 중이라서 프로그램을\\n종료할 수 없습니다."])


def removed_for_an_empty_call_id(w):
    w.call(True, 8)
    record = w.record()
    w.remove(record)
    w.log("callid is empty(%s) telnum(01050000001) type(OUT) remove(0)" % record_path(w))


ALL = (NOT_ON_SERVER, NO_ERROR_LOG, NOT_WHOLE, EARLY, AS_NOT_CONNECTED, UNDECIDED, REFUSED,
       RECORDING_GONE, RECORDING_REMOVED, UNKNOWN_NAME, COUNTER, RECORDS_LEFT, COUNT_LEFT,
       OTHER_RECORDING, NO_ID, DESTROYED)

CASES = [
    # world, findings
    (uploaded_then_removed, []),
    (removed_then_uploaded, [EARLY]),
    (nothing_arrived, [EARLY, NOT_ON_SERVER]),
    (partial_recording_removed, [EARLY, NOT_ON_SERVER, NOT_WHOLE, DESTROYED]),
    (metadata_names_another_size, [EARLY, NOT_ON_SERVER]),
    (gave_up_with_its_error_log, []),
    (lambda w: gave_up_with_its_error_log(w, connected=False), []),
    (gave_up_beside_a_cut_recording, []),
    # A whole upload destroyed by a later retry: its metadata tells that it had arrived.
    (lambda w: gave_up_beside_a_cut_recording(w, metadata=True), [DESTROYED, NOT_WHOLE]),
    # The same with the cut recording removed by the failed retry.
    (lambda w: gave_up_beside_a_cut_recording(w, metadata=True, recording=None), [DESTROYED]),
    (lambda w: gave_up_beside_a_cut_recording(w, error_log=False), [NOT_ON_SERVER, NOT_WHOLE]),
    (gave_up_and_lost_its_error_log, [NO_ERROR_LOG]),
    (lambda w: gave_up_and_lost_its_error_log(w, connected=True), [NOT_ON_SERVER]),
    (not_connected, []),
    (lambda w: not_connected(w, answered=True, talk=2, name=NAME), []),
    (lambda w: not_connected(w, answered=True, talk=8, name=NAME), [AS_NOT_CONNECTED,
                                                                    NOT_ON_SERVER]),
    (lambda w: not_connected(w, answered=False, talk=0, name=NAME), [AS_NOT_CONNECTED,
                                                                     NO_ERROR_LOG]),
    (not_connected_without_its_log_line, []),
    (gave_up_with_a_cut_error_log, [NO_ERROR_LOG]),
    (never_decided, [NOT_ON_SERVER, RECORDS_LEFT, UNDECIDED]),
    (refused, [NOT_ON_SERVER, REFUSED]),
    (recording_deleted, [RECORDING_GONE, RECORDING_REMOVED]),
    (stray_server_file, [UNKNOWN_NAME]),
    (count_file_left, [COUNT_LEFT]),
    (another_calls_recording, [OTHER_RECORDING]),
    (logout_refused, [COUNTER]),
    (removed_for_an_empty_call_id, [NOT_ON_SERVER, NO_ID]),
]


class SoakChecksTest(unittest.TestCase):
    def test_each_outcome_gives_its_findings(self):
        for build, expected in CASES:
            name = getattr(build, "__name__", "case")
            with self.subTest(world=name, expected=expected):
                root = tempfile.mkdtemp(prefix="kavro-soak-checks-")
                try:
                    world = World(root)
                    build(world)
                    got = world.findings()
                    kinds = sorted(next((e for e in ALL if g.startswith(e)), g) for g in got)
                    self.assertEqual(kinds, sorted(expected))
                finally:
                    shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    unittest.main(verbosity=2)
