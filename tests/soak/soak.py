"""The soak of the recording pipeline (scripts/soak).

kavro-desk with the Java desktop host, headless, against kavro-sim and the embedded SFTP server
makes the planned calls through automatic calling, while the SFTP server refuses, stalls, drops
mid-file and fills its disk at random, and the console is killed with SIGKILL at random moments
and started again on the same data folder and settings store. Then the faults stop, the sweep is
let finish within a bound, and the checks of soak_checks.py run. Everything random comes from the
seed, which is printed first; the checks wait on conditions with deadlines, never on timings.
"""

import argparse
import collections
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

from soak_checks import Checks, expectation, whole_upload
from soak_console import Console
from soak_ledger import Ledger, server_files
from soak_plan import Plan
from soak_scenario import DONE_CONTACT, call_run, drain_run
from soak_servers import Servers, SoakError
from soak_watch import Inotify, Tail

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
TICK = 0.05               # seconds: the longest the soak sleeps between two looks
KILL_EVENT_WAIT = 20.0    # a kill waiting for an upload or a record file fires anyway after this
RECORD_WAIT = 15.0        # after the last call's end, for its record information file
RUN_STALL = 150.0         # a console run with no event at all for this long is ended
DRAIN_IDLE = 8.0         # nothing happened for this long: the sweep has done what it can
DRAIN_ROUNDS = 4          # restarts of the drain (after ageing the count files) at most
DRAIN_BOUND = 240.0       # seconds the drain may take at most, plus one per record left
LOGOUT_WAIT = 90.0        # for the drain scenario's logout and end


def positive(name, lo, hi):
    def parse(text):
        try:
            value = int(text)
        except ValueError:
            raise argparse.ArgumentTypeError("takes a whole number, got %r" % text)
        if not lo <= value <= hi:
            raise argparse.ArgumentTypeError("must be %d-%d, got %d" % (lo, hi, value))
        return value
    return parse


def parse_args(argv):
    parser = argparse.ArgumentParser(
        prog="scripts/soak",
        description="Soak of the recording pipeline: kavro-desk (headless, the Java desktop host) "
        "against kavro-sim and kavro-sftpd makes N calls while the SFTP server fails at random "
        "and the console is killed with SIGKILL and started again; then it checks that no "
        "recording was lost.",
        epilog="Exit status: 0 every check passed, 1 a check failed (what is missing is printed "
        "with the seed), 2 bad options, 3 the soak could not run (build, peers). The same seed "
        "repeats the plan (calls, kills, faults); how the processes interleave still varies.")
    parser.add_argument("--calls", required=True, type=positive("--calls", 1, 100000),
                        metavar="N", help="calls to make")
    parser.add_argument("--seed", type=positive("--seed", 0, 2 ** 63), metavar="S",
                        help="seed of the plan (default: a random one, printed)")
    parser.add_argument("--kills", type=positive("--kills", 0, 100000), metavar="K",
                        help="SIGKILLs of the console while calling (default: 3 in 10 calls)")
    parser.add_argument("--max-talk", type=positive("--max-talk", 6, 600), default=30,
                        metavar="SECONDS", help="longest talk of a long call (default 30)")
    parser.add_argument("--build", metavar="DIR",
                        help="build folder (default $KAVRO_SOAK_BUILD, else build-run)")
    parser.add_argument("--no-build", action="store_true",
                        help="take the build folder as it is (no configure, no build)")
    parser.add_argument("--work", metavar="DIR",
                        help="folder for the soak's files, which is kept (default: a temporary "
                        "one, removed when every check passed)")
    args = parser.parse_args(argv)
    if args.work and os.path.exists(args.work) and os.listdir(args.work):
        parser.error("--work %s is not empty" % args.work)
    if args.kills is None:
        args.kills = (3 * args.calls + 5) // 10
    if args.seed is None:
        args.seed = random.SystemRandom().randrange(2 ** 32)
    args.build = os.path.abspath(args.build or os.environ.get("KAVRO_SOAK_BUILD")
                                 or os.path.join(ROOT, "build-run"))
    return args


def say(text):
    print("soak: " + text, flush=True)


def build(folder):
    """Configures the build folder when needed and builds what the soak runs."""
    jobs = os.environ.get("KAVRO_JOBS", "3")
    if not os.path.exists(os.path.join(folder, "build.ninja")):
        say("configuring %s" % folder)
        subprocess.run(["cmake", "-S", ROOT, "-B", folder, "-G", "Ninja",
                        "-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DKAVRO_BUILD_TESTS=OFF",
                        "-DKAVRO_BUILD_BENCH=OFF"], check=True, stdout=subprocess.DEVNULL)
    say("building kavro-desk, kavro-sim and kavro-update-server in %s" % folder)
    subprocess.run(["ninja", "-C", folder, "-j", jobs, "kavro-desk", "kavro-sim",
                    "kavro-update-server"], check=True, stdout=subprocess.DEVNULL)


class Soak:
    def __init__(self, args, work):
        self.args = args
        self.work = work
        self.plan = Plan(args.seed, args.calls, args.kills, args.max_talk)
        self.servers = Servers(work, args.build, customers=2 * args.calls + 40)
        self.kills = []              # (trigger, seconds into the run)
        self.own_ends = []           # runs that ended by themselves: (run, status, lines)
        self.fault_switches = collections.Counter()
        self.drain_rounds = 0
        self.drain_note = ""
        self.started = time.monotonic()

    # ---- set-up ----

    def start(self):
        self.servers.start()
        data = os.path.join(self.servers.home, "desk")
        self.ledger = Ledger(data, self.servers.upload_dir)
        self.inotify = Inotify()
        self.ledger.watch(self.inotify)
        self.journal = Tail(os.path.join(data, "journal.txt"))
        self.sftp_log = Tail(self.servers.sftpd_log)
        desk = os.path.join(self.args.build, "desktop", "kavro-desk")
        runs = os.path.join(self.work, "runs")
        os.makedirs(runs, exist_ok=True)
        self.console = Console(self.servers, desk, runs)

    def stop(self):
        if self.console.alive():
            self.console.kill()
        self.servers.stop()
        self.inotify.close()

    # ---- what happened since the last look ----

    def look(self, timeout=TICK):
        """Takes in the folders' events, the journal and the SFTP log; what was new."""
        events = self.inotify.read(timeout)
        now = time.monotonic()
        before = len(self.ledger.records)
        self.ledger.events(events, now)
        journal = self.journal.lines()
        self.ledger.journal(journal)
        sftp = self.sftp_log.lines()
        return {"any": bool(events or journal or sftp),
                "record": len(self.ledger.records) > before,
                "upload": any(" open /upload/" in l for l in sftp), "now": now}

    def switch_fault(self, now, off=False):
        if off:
            self.servers.sftpd.send("fault none")
            self.next_fault = float("inf")
            return
        if now < self.next_fault:
            return
        mode, lasts = self.plan.next_fault()
        self.servers.sftpd.send("fault " + mode)
        if mode != "none":
            self.fault_switches[mode.split(":")[0]] += 1
        self.next_fault = now + lasts

    # ---- the calls ----

    def start_console(self, scenario, what):
        self.servers.kick_agent()
        self.console.start(scenario, what)

    def calling(self):
        """Console runs until every planned call was made; kills on the way."""
        pending = list(self.plan.kills)
        self.next_fault = time.monotonic()
        max_own_ends = 3 + self.args.calls // 10
        first = True
        while len(self.ledger.calls) < self.args.calls:
            if not first and self.plan.chance(0.5):
                aged = self.ledger.age_count_files()
                if aged:
                    say("console down: %d error count files aged past their retry wait" % aged)
            first = False
            remaining = self.plan.calls[len(self.ledger.calls):]
            self.start_console(call_run(remaining, self.console.auto_call_stored()),
                               "%d calls" % len(remaining))
            outcome = self.watch_calls(pending)
            if outcome == "done":
                return
            if outcome != "killed":
                self.own_ends.append((self.console.runs, outcome, self.console.output_tail()))
                say("run %d ended by itself (%s); started again" % (self.console.runs, outcome))
                if len(self.own_ends) > max_own_ends:
                    raise SoakError("the console ended by itself %d times: the calls cannot be "
                                    "made (last: %s)" % (len(self.own_ends),
                                                         "\n".join(self.own_ends[-1][2])))

    def watch_calls(self, pending):
        """One console run; "killed", "done" or how it ended by itself."""
        started = time.monotonic()
        armed = None   # [kill, trigger, armed at, fires at or None]
        last_event = started
        calls_done_at = None
        while True:
            seen = self.look()
            now = seen["now"]
            if seen["any"]:
                last_event = now
            self.switch_fault(now)
            if armed is None and pending and len(self.ledger.calls) >= pending[0].after_call:
                kill = pending.pop(0)
                trigger = kill.trigger
                if trigger == "at start-up" and now - started > 1.0:
                    trigger = "after a random time"
                fires = {"after a random time": now + kill.delay_s,
                         "at start-up": started + kill.delay_s}.get(trigger)
                armed = [kill, trigger, now, fires]
            if armed is not None:
                kill, trigger, armed_at, fires = armed
                if fires is None:
                    if (trigger == "during an upload" and seen["upload"]) or (
                            trigger == "after a record file" and seen["record"]):
                        armed[3] = now + kill.delay_s
                    elif now - armed_at > KILL_EVENT_WAIT:
                        armed[1] = trigger + " (none came: after %.0f s)" % KILL_EVENT_WAIT
                        armed[3] = now
                if armed[3] is not None and now >= armed[3]:
                    self.console.kill()
                    self.kills.append((armed[1], now - started))
                    say("kill %d: %s, %.1f s into run %d, %d calls made" % (
                        len(self.kills), armed[1], now - started, self.console.runs,
                        len(self.ledger.calls)))
                    return "killed"
            if not self.console.alive():
                if armed is not None:
                    pending.insert(0, armed[0])  # the next run takes the kill that never fired
                status = self.console.finish(0)
                return "status %s" % status
            if len(self.ledger.calls) >= self.args.calls and self.ledger.open_call() is None:
                # Every call is made and over: its record information file comes next.
                if calls_done_at is None:
                    calls_done_at = now
                last = self.ledger.calls[-1]
                written = any(r.line == last.record_info for r in self.ledger.records.values())
                if written or now - calls_done_at > RECORD_WAIT:
                    return "done"
            if now - last_event > RUN_STALL:
                if armed is not None:
                    pending.insert(0, armed[0])
                self.console.kill()
                return "no event for %.0f s: killed" % RUN_STALL

    # ---- the end ----

    def unmet(self):
        """Record files left, and arrivals the checks would still miss that can still come: a
        record decided and gone whose error log is gone too has nothing left to send."""
        if self.ledger.records_left():
            return True
        for record in self.ledger.records.values():
            call = self.ledger.call_of(record.line) if record.line else None
            want = expectation(record, call)
            if want not in ("recording", "error log"):
                continue
            error_log = os.path.join(self.ledger.meta_dir, record.line + ".m4atxt.err")
            if not os.path.exists(error_log):
                continue
            files = server_files(self.ledger.upload_dir, record.line)
            if files["err"] is None and (want == "error log" or not whole_upload(
                    files, call.recording_size)):
                return True
        return False

    def held_back(self):
        """Record files left that an error count file holds back (the retry schedule)."""
        counts = set(self.ledger.count_files())
        for name in self.ledger.records_left():
            record = self.ledger.records.get(name)
            if record is not None and record.line in counts:
                return True
        return False

    def drain(self):
        """Faults off; the console started again on the same folder (count files aged first, as
        after hours off) until nothing is left to upload or nothing happens any more; then the
        logout that proves the lobby's counter reads 0."""
        self.switch_fault(0, off=True)
        if self.console.alive():
            self.console.kill()
        deadline = time.monotonic() + DRAIN_BOUND + len(self.ledger.records_left())
        while True:
            self.drain_rounds += 1
            aged = self.ledger.age_count_files()
            say("drain %d: faults off, %d records left, %d error count files aged" % (
                self.drain_rounds, len(self.ledger.records_left()), aged))
            self.start_console(drain_run(), "drain")
            last_event = time.monotonic()
            while True:
                seen = self.look()
                now = seen["now"]
                if seen["any"]:
                    last_event = now
                if not self.unmet():
                    return self.logout("nothing left")
                if not self.console.alive():
                    self.own_ends.append((self.console.runs, "status %s" % self.console.finish(0),
                                          self.console.output_tail()))
                    break
                if now > deadline:
                    return self.logout("the drain's bound (%.0f s) ran out" % DRAIN_BOUND)
                if now - last_event > DRAIN_IDLE:
                    if self.held_back() and self.drain_rounds < DRAIN_ROUNDS:
                        self.console.kill()
                        break  # held back by the retry schedule: hours pass, once more
                    return self.logout("nothing happened for %.0f s" % DRAIN_IDLE)
            if self.drain_rounds >= DRAIN_ROUNDS:
                return (False, ["the drain console ended by itself %d times" % self.drain_rounds])

    def logout(self, why):
        self.drain_note = why
        try:
            reply = self.console.host_command("contact %s %s" % DONE_CONTACT)
        except OSError as e:
            return False, ["the host's control port did not answer: %s" % e]
        if not reply.startswith("OK"):
            return False, ["the host refused the contact: " + reply]
        status = self.console.finish(LOGOUT_WAIT)
        if status is None:
            self.console.kill()
            return False, ["the drain did not end within %.0f s" % LOGOUT_WAIT]
        if status != 0:
            return False, ["the drain scenario ended with status %s:" % status] + \
                self.console.output_tail()
        return True, []

    # ---- the report ----

    def report(self, checks):
        ledger = self.ledger
        calls = ledger.calls
        answered = [c for c in calls if c.answered and c.ended]
        connected = [c for c in answered if c.talk_s >= 4]
        unanswered = [c for c in calls if c.ended and not c.answered]
        cut = [c for c in calls if c.cut]
        lines = {r.line for r in ledger.records.values()}
        unrecorded = [c for c in calls if c.ended and c.record_info not in lines]
        say("calls: %d made: %d answered (%d connected, %d of 1-3 s), %d unanswered, %d cut by "
            "a kill; %d ended but killed before their record information file" % (
                len(calls), len(answered), len(connected), len(answered) - len(connected),
                len(unanswered), len(cut), len(unrecorded)))
        stats = self.fault_stats
        acted = {k: v for k, v in stats.items() if k not in ("connections", "faulted")}
        say("faults: %d switched on (%s); %d of %s connections met one that acted (%s)" % (
            sum(self.fault_switches.values()), counted(self.fault_switches),
            int(stats.get("faulted", 0)), stats.get("connections", "?"), counted(acted)))
        say("kills: %d (%s); %d runs ended by themselves; %d error count files aged; drain: %d "
            "console starts, %s" % (len(self.kills), counted(collections.Counter(
                k[0] for k in self.kills)), len(self.own_ends), ledger.aged, self.drain_rounds,
                self.drain_note or "-"))
        f = checks.figures
        say("arrived: %d recordings with their metadata, %d error logs (%d beside a recording cut "
            "short by a broken connection); %d records of unconnected calls removed, %d brief "
            "calls either way; %d give-ups (%d whose error log upload failed); %d record "
            "information files in all" % (
                f["recordings"], f["error logs"], f["cut recordings beside a give-up's error log"],
                f["not connected"], f["either"], f["give-ups"],
                f["give-ups whose error log failed"], len(ledger.records)))
        say("duration: %.0f s" % (time.monotonic() - self.started))
        for run, how, lines in self.own_ends:
            say("note: run %d ended by itself (%s); its last lines:" % (run, how))
            for line in lines[-6:]:
                print("    " + line)


def counted(counter):
    return ", ".join("%s %s" % (k, v) for k, v in sorted(counter.items())) or "none"


def main(argv):
    args = parse_args(argv)
    say("seed %d: %d calls, %d kills (scripts/soak --calls %d --kills %d --max-talk %d --seed %d "
        "repeats the plan)" % (args.seed, args.calls, args.kills, args.calls, args.kills,
                               args.max_talk, args.seed))
    try:
        if not args.no_build:
            build(args.build)
    except (subprocess.CalledProcessError, OSError) as e:
        say("the build failed: %s" % e)
        return 3
    work = args.work or tempfile.mkdtemp(prefix="kavro-soak-")
    os.makedirs(work, exist_ok=True)
    say("files in %s" % work)
    soak = Soak(args, work)
    try:
        soak.start()
        soak.calling()
        drained = soak.drain()
        soak.fault_stats = dict(i.split("=", 1) for i in
                                soak.servers.sftpd.send("stats")[-1][3:].split())
    except SoakError as e:
        say("could not run: %s" % e)
        say("seed %d; files kept in %s" % (args.seed, work))
        return 3
    finally:
        soak.stop()
    checks = Checks(soak.ledger, os.path.join(soak.ledger.data, "Log"), drained)
    checks.run()
    if soak.inotify.overflowed:
        checks.find("the soak missed events of the phone's folders (the inotify queue "
                    "overflowed): the checks above saw only part of what happened")
    for report in soak.console.sanitizer_reports():
        checks.find("a sanitizer or the JVM's JNI check reported an error", [report])
    soak.report(checks)
    if not checks.findings:
        say("PASS: nothing lost (seed %d)" % args.seed)
        if not args.work:
            shutil.rmtree(work, ignore_errors=True)
        return 0
    say("FAIL: %d findings (seed %d; files kept in %s):" % (len(checks.findings), args.seed, work))
    for what, times in collections.Counter(w for w, _ in checks.findings).most_common():
        print("  %4d x %s" % (times, what))
    for what, evidence in checks.findings:
        print("  - " + what)
        for line in evidence:
            print("      " + line)
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
