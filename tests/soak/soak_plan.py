"""What a soak does, drawn from one seed before it starts: the calls (answered or not, how long
they ring and talk), the moments the console is killed, and the faults of the SFTP server.
The same seed gives the same plan; how the processes interleave still varies from run to run.
"""

import random

# Kinds of call, with their share of the plan.
UNANSWERED_SHORT = "unanswered, the phone gives up"  # rings out before the console hangs up
UNANSWERED_LONG = "unanswered, the console hangs up"  # the no-answer limit and its grace
BRIEF = "answered, brief"  # 1-3 s of talk: not a connected call by the call log
SHORT = "answered, short"
LONG = "answered, long"
KIND_WEIGHTS = ((UNANSWERED_SHORT, 15), (UNANSWERED_LONG, 15), (BRIEF, 10), (SHORT, 45),
                (LONG, 15))

# How a kill is triggered once its call has been dialled.
KILL_TRIGGERS = (
    "after a random time",       # anywhere: dialling, talking, registering, a sweep pass
    "during an upload",          # a moment after the SFTP server saw a file opened
    "after a record file",       # a moment after a call's record information file appeared
    "at start-up",               # while the restarted console logs in (its first pass)
)

# SFTP faults and their share of the switches; byte counts are drawn per switch.
FAULT_WEIGHTS = (("none", 20), ("reject", 10), ("refuse-password", 10), ("other-host-key", 5),
                 ("stall", 15), ("drop-after", 22), ("disk-full", 18))
# Byte counts of the mid-file faults: recordings are 1 KB per second of talk, metadata files
# and error logs some hundred bytes; a third of the counts fall within those small files.
SMALL_FAULT_BYTES = 300
MAX_FAULT_BYTES = 8000
FAULT_SECONDS = (0.5, 3.0)  # how long one fault lasts


class Call:
    def __init__(self, kind, answer_delay_ms, talk_ms, ring_timeout_ms):
        self.kind = kind
        self.answer_delay_ms = answer_delay_ms  # -1: never answered
        self.talk_ms = talk_ms
        self.ring_timeout_ms = ring_timeout_ms

    @property
    def answered(self):
        return self.answer_delay_ms >= 0


class Kill:
    def __init__(self, after_call, trigger, delay_s):
        self.after_call = after_call  # armed once this many calls have been dialled
        self.trigger = trigger
        self.delay_s = delay_s        # how long after the trigger's event


class Plan:
    def __init__(self, seed, calls, kills, max_talk_s):
        self.seed = seed
        rng = random.Random(seed)
        self.rng = random.Random(rng.getrandbits(64))  # faults and small choices while running
        kinds = [k for k, _ in KIND_WEIGHTS]
        weights = [w for _, w in KIND_WEIGHTS]
        self.calls = []
        for i in range(calls):
            # The last call is answered: an unanswered one would make the automatic run dial on.
            kind = SHORT if i == calls - 1 else rng.choices(kinds, weights)[0]
            self.calls.append(make_call(rng, kind, max_talk_s))
        self.kills = []
        for _ in range(kills):
            after = rng.randrange(1, calls) if calls > 1 else 1
            trigger = rng.choice(KILL_TRIGGERS)
            delay = {"after a random time": rng.uniform(0.0, 8.0),
                     "during an upload": rng.uniform(0.0, 0.6),
                     "after a record file": rng.uniform(0.0, 0.5),
                     "at start-up": rng.uniform(0.5, 6.0)}[trigger]
            self.kills.append(Kill(after, trigger, delay))
        self.kills.sort(key=lambda k: k.after_call)

    def next_fault(self):
        """The next fault of the SFTP server and how long it lasts (seconds)."""
        modes = [m for m, _ in FAULT_WEIGHTS]
        mode = self.rng.choices(modes, [w for _, w in FAULT_WEIGHTS])[0]
        if mode in ("stall", "drop-after", "disk-full"):
            top = SMALL_FAULT_BYTES if self.chance(1 / 3) else MAX_FAULT_BYTES
            mode = "%s:%d" % (mode, self.rng.randrange(0, top))
        return mode, self.rng.uniform(*FAULT_SECONDS)

    def chance(self, p):
        return self.rng.random() < p


def make_call(rng, kind, max_talk_s):
    answer = rng.randrange(1000, 1800)  # at least a second: no two calls share a stamp second
    if kind == UNANSWERED_SHORT:
        return Call(kind, -1, -1, rng.randrange(1200, 2600))
    if kind == UNANSWERED_LONG:
        return Call(kind, -1, -1, 60000)
    if kind == BRIEF:
        return Call(kind, answer, rng.randrange(1000, 2800), 60000)
    top = int(max_talk_s * 1000)
    if kind == SHORT:
        return Call(kind, answer, rng.randrange(4500, min(9000, top) + 1), 60000)
    return Call(kind, answer, rng.randrange(max(4500, top * 2 // 5), top + 1), 60000)
