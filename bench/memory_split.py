"""Where a console process's resident memory lies, by owner, and how it moved between two moments.

A snapshot reads /proc/PID/smaps, asks gdb for every thread's malloc arena (glibc's thread_arena,
which needs glibc's debugging symbols) and asks the JVM (jcmd GC.heap_info; the JVM starts its
attach listener at that first request) for the bounds of its Java heap. Each mapping then goes
to one owner:

  console        the main arena ([heap]: the UI thread, which also makes the JNI calls into the
                 host) and the arenas of the console's own threads (kavro-work-N, the runner's)
  desktop host   the arenas of the Java host's threads (desk-*)
  Java heap      the JVM's heap, [start, end) from jcmd
  JIT code       the code cache (anonymous rwx memory)
  JIT compilers  the compiler threads' arenas
  JVM threads    the arenas of the JVM's other threads (GC, VM thread, ...)
  ended threads  arenas no living thread uses (left by threads that ended, kept by glibc)
  other anon     the rest of the anonymous memory: thread stacks, metaspace, blocks malloc mapped
                 on their own
  files          mapped files (libraries, the class data archive, fonts)

An arena shared by threads of different owners counts as "shared arenas".
"""

import re
import subprocess
import tempfile

OWNERS = ["console", "desktop host", "Java heap", "JIT code", "JIT compilers", "JVM threads",
          "shared arenas", "ended threads", "other anon", "files"]

# glibc's arenas other than the main one live in heaps of 64 MiB, aligned to their size.
ARENA_HEAP = 64 << 20
JVM_THREAD = re.compile(r"^(GC Thread|G1 |VM Thread|VM Periodic|Reference Handl|Finalizer|"
                        r"Signal Dispatch|Service Thread|Monitor Deflati|Common-Cleaner|"
                        r"Notification Th|Attach Listener|Sweeper thread)")
JIT_THREAD = re.compile(r"^C[12] CompilerThre")


def thread_owner(name):
    if JIT_THREAD.match(name):
        return "JIT compilers"
    if JVM_THREAD.match(name):
        return "JVM threads"
    if name.startswith("desk-"):
        return "desktop host"
    return "console"


def read_smaps(pid):
    maps = []
    cur = None
    with open("/proc/%d/smaps" % pid) as f:
        text = f.read()
    for line in text.splitlines():
        m = re.match(r"^([0-9a-f]+)-([0-9a-f]+) (\S+) \S+ \S+ \d+\s*(.*)$", line)
        if m:
            cur = {"start": int(m.group(1), 16), "end": int(m.group(2), 16), "perm": m.group(3),
                   "name": m.group(4).strip(), "rss": 0}
            maps.append(cur)
        elif line.startswith("Rss:") and cur is not None:
            cur["rss"] = int(line.split()[1])
    return maps, text


def thread_arenas(pid):
    """{arena heap start: set of owners}, or None when gdb cannot tell."""
    # Every arena (glibc's list from the main one), then every thread's.
    script = ("set $a = main_arena.next\n"
              "while $a != &main_arena\n"
              "  printf \"arena %p\\n\", $a\n"
              "  set $a = $a->next\n"
              "end\n"
              "thread apply all p (void*)thread_arena\n")
    with tempfile.NamedTemporaryFile("w", suffix=".gdb") as commands:
        commands.write(script)
        commands.flush()
        try:
            out = subprocess.run(["gdb", "-batch", "-p", str(pid), "-x", commands.name],
                                 capture_output=True, text=True, timeout=60).stdout
        except (OSError, subprocess.TimeoutExpired):
            return None
    arenas = {}
    name = None
    seen = 0
    for line in out.splitlines():
        m = re.match(r"^arena (0x[0-9a-f]+)$", line)
        if m:
            arenas.setdefault(int(m.group(1), 16) & ~(ARENA_HEAP - 1), set())
            continue
        m = re.match(r'^Thread \d+ \(Thread 0x[0-9a-f]+ \(LWP \d+\) "([^"]*)"\):', line)
        if m:
            name = m.group(1)
            continue
        m = re.match(r"^\$\d+ = \(void \*\) (0x[0-9a-f]+)", line)
        if m and name is not None:
            seen += 1
            address = int(m.group(1), 16)
            if "<main_arena>" not in line and address != 0:
                arenas.setdefault(address & ~(ARENA_HEAP - 1), set()).add(thread_owner(name))
            name = None
    return arenas if seen else None


def java_heap(pid):
    """(start, end) of the Java heap, or None when the JVM does not answer."""
    try:
        out = subprocess.run(["jcmd", str(pid), "GC.heap_info"], capture_output=True, text=True,
                             timeout=60).stdout
    except (OSError, subprocess.TimeoutExpired):
        return None
    m = re.search(r"heap\s+total.*\[(0x[0-9a-f]+), (0x[0-9a-f]+)\)", out)
    return (int(m.group(1), 16), int(m.group(2), 16)) if m else None


def snapshot(pid):
    """The owners' resident kB now, with the raw smaps text; owners is None when the split is
    not possible (then why says what was missing)."""
    maps, text = read_smaps(pid)
    arenas = thread_arenas(pid)
    heap = java_heap(pid)
    why = []
    if arenas is None:
        why.append("gdb could not read the threads' malloc arenas (gdb and glibc's debugging "
                   "symbols are needed)")
    if heap is None:
        why.append("jcmd GC.heap_info gave no Java heap bounds")
    if why:
        return {"owners": None, "why": "; ".join(why), "smaps": text}
    owners = dict.fromkeys(OWNERS, 0)
    for m in maps:
        base = m["start"] & ~(ARENA_HEAP - 1)
        if m["name"] == "[heap]":
            owner = "console"
        elif m["name"]:
            owner = "files"
        elif heap[0] <= m["start"] < heap[1]:
            owner = "Java heap"
        elif "x" in m["perm"]:
            owner = "JIT code"
        elif base in arenas and m["start"] - base < ARENA_HEAP:
            found = arenas[base]
            if not found:
                owner = "ended threads"  # an arena no living thread uses
            elif len(found) == 1:
                owner = next(iter(found))
            else:
                owner = "shared arenas"
        else:
            owner = "other anon"
        owners[owner] += m["rss"]
    return {"owners": owners, "why": "", "smaps": text}
