#!/usr/bin/python3
"""Interrupted passes end as one uninterrupted run.

On a chained mapping (new codes that are old codes too, so that a second pass
over rows already renumbered would move them once more), the whole job
(bench/mapkod-headless: the real MAIN, keys Esc and T) is

  - killed with SIGKILL at random moments of the marking, the index builds
    and the replacement pass, and, a few times, killed again while the next
    run undoes the pass;
  - cancelled with Alt+C (SIGUSR1, which the driver turns into the key) at
    random moments of the pass;

and then run once more to its end. After each interruption every table must
be readable by python3-dbf, every record of AS.DBF and DOW.DBF must hold its
old or its new code and nothing else may differ; after the last run MAPKOD.DBF,
AS.DBF and DOW.DBF must be byte-identical to one uninterrupted run.

One exception, and only for a kill: the kernel copies a write into the file
page by page, and a SIGKILL can stop it between two pages of 4 KiB. The one
record whose code field straddles that page boundary may then hold the new
code's bytes before the boundary and the old code's after it. A cancelled
run ends in order and may have no such record.

Needs HEADLESS_BIN and EDGE_SAMPLE_BIN (set by ctest). KILLS, CANCELS and
SEED (environment) change the number of moments and the random choice; the
seed is the clock's unless given (SEED, or --seed N), and is printed first, so
that a failure's choice of moments can be made again. (How far a run has got
at a moment still varies with the machine's load.)
"""
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

PAGE = 4096
TABLES = ("AS.DBF", "DOW.DBF")
# Blocks and batches of 16 KiB, so that the small tables below go out in
# dozens of batches, each after its own journal sync.
BATCH_KIB = "16"


def skip_or_fail(what):
    if os.environ.get("CI"):
        print("FAIL: missing: %s (CI needs it)" % what, file=sys.stderr)
        sys.exit(1)
    print("SKIPPED: missing: %s" % what)
    sys.exit(77)


try:
    import dbf
except ImportError:
    skip_or_fail("python3-dbf (the dbf module of /usr/bin/python3)")

HEADLESS = os.environ["HEADLESS_BIN"]
EDGE_SAMPLE = os.environ["EDGE_SAMPLE_BIN"]
KILLS = int(os.environ.get("KILLS", "24"))
CANCELS = int(os.environ.get("CANCELS", "8"))
SEED = int(os.environ.get("SEED") or time.time_ns() % 2**32)
if len(sys.argv) == 3 and sys.argv[1] == "--seed":
    SEED = int(sys.argv[2])
elif len(sys.argv) != 1:
    print("usage: interrupted_pass_test.py [--seed N]", file=sys.stderr)
    sys.exit(2)
print("seed %d (repeat with SEED=%d or --seed %d)" % (SEED, SEED, SEED), flush=True)
rng = random.Random(SEED)
failures = []


def fail(what):
    failures.append(what)
    print("FAIL: " + what, file=sys.stderr)


class Layout:
    """Where records and the INDEKS field lie in a table file."""

    def __init__(self, data):
        self.header = int.from_bytes(data[8:10], "little")
        self.length = int.from_bytes(data[10:12], "little")
        self.count = int.from_bytes(data[4:8], "little")
        offset, pos = 1, 32
        self.code = None
        while data[pos] != 0x0D:
            name = data[pos:pos + 11].split(b"\0")[0].decode()
            width = data[pos + 16]
            if name == "INDEKS":
                self.code = (offset, width)
            offset += width
            pos += 32
        assert self.code, "no INDEKS field"

    def record(self, data, n):
        at = self.header + n * self.length
        return data[at:at + self.length]


def read(path):
    with open(path, "rb") as f:
        return f.read()


def job(directory, extra=()):
    return subprocess.Popen([HEADLESS, "--batch", BATCH_KIB, *extra], cwd=directory,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def finish(directory, what):
    p = job(directory)
    _, err = p.communicate(timeout=300)
    if p.returncode != 0:
        fail("%s: the job ended with %d: %s" % (what, p.returncode, err.decode(errors="replace")))
        return False
    return True


def readable(directory, what):
    """Every table opens and reads to its end with python3-dbf."""
    for name in ("MAPKOD.DBF",) + TABLES:
        try:
            t = dbf.Table(os.path.join(directory, name), codepage="cp852")
            t.open(dbf.READ_ONLY)
            n = sum(1 for r in t if r.indeks is not None)
            t.close()
        except Exception as e:  # any failure of the reader is the finding
            fail("%s: python3-dbf cannot read %s: %s" % (what, name, e))
            continue
        if n != originals[name][1].count:
            fail("%s: python3-dbf reads %d records of %s, not %d" % (what, n, name, originals[name][1].count))


def torn_at_page(now, old, new, field_at):
    """New bytes before a page boundary inside the field, old ones after."""
    for cut in range(1, len(now)):
        if (field_at + cut) % PAGE == 0 and now[:cut] == new[:cut] and now[cut:] == old[cut:]:
            return True
    return False


def old_or_new(directory, what, allow_torn):
    """Each record holds its old or its new code, nothing else changed."""
    torn = []
    for name in TABLES:
        data = read(os.path.join(directory, name))
        old, layout = originals[name]
        new = expected[name]
        if len(data) != len(old):
            fail("%s: %s is %d bytes, not %d" % (what, name, len(data), len(old)))
            continue
        if data[:layout.header] not in (old[:layout.header], new[:layout.header]):
            fail("%s: the header of %s changed" % (what, name))
        offset, width = layout.code
        bad = 0
        for n in range(layout.count):
            at = layout.header + n * layout.length
            rec, was, will = data[at:at + layout.length], old[at:at + layout.length], new[at:at + layout.length]
            if rec == was or rec == will:
                continue
            rest_same = rec[:offset] == was[:offset] and rec[offset + width:] == was[offset + width:]
            code, old_code, new_code = rec[offset:offset + width], was[offset:offset + width], will[offset:offset + width]
            if rest_same and allow_torn and torn_at_page(code, old_code, new_code, at + offset):
                torn.append("%s record %d" % (name, n + 1))
                continue
            bad += 1
            if bad <= 3:
                fail("%s: %s record %d holds %r, neither the old %r nor the new %r" %
                     (what, name, n + 1, rec, was, will))
        if data[layout.header + layout.count * layout.length:] != old[layout.header + layout.count * layout.length:]:
            fail("%s: the end of %s changed" % (what, name))
    if len(torn) > 1:
        fail("%s: more than the one record at the cut is torn: %s" % (what, ", ".join(torn)))
    return len(torn)


def same_as(directory, what, tables):
    runs = "one uninterrupted run" if tables is expected else "two uninterrupted runs"
    for name in ("MAPKOD.DBF",) + TABLES:
        if read(os.path.join(directory, name)) != tables[name]:
            fail("%s: %s differs from %s" % (what, name, runs))


def journal_open(directory):
    """A journal the next run undoes: there, and not marked committed (a
    kill between the commit and the delete leaves a committed one, which the
    next run only removes)."""
    try:
        data = read(os.path.join(directory, "mapkod.jrn"))
    except FileNotFoundError:
        return False
    return not (len(data) >= 16 and int.from_bytes(data[12:16], "little") == 2)


def wait_for(path, process, deadline):
    while not os.path.exists(path):
        if process.poll() is not None or time.monotonic() > deadline:
            return False
        time.sleep(0.0003)
    return True


def fresh(work, name):
    d = os.path.join(work, name)
    shutil.copytree(source, d)
    return d


def kill_at(directory, delay):
    p = job(directory)
    time.sleep(delay)
    finished = p.poll() is not None
    p.kill()
    p.wait()
    return finished


def kill_in_pass(directory, pass_time):
    """Waits for the journal (the pass has begun), then kills."""
    p = job(directory)
    in_pass = wait_for(os.path.join(directory, "mapkod.jrn"), p, time.monotonic() + 120)
    if in_pass:
        time.sleep(rng.uniform(0, pass_time))
    finished = p.poll() is not None
    p.kill()
    p.wait()
    return finished


with tempfile.TemporaryDirectory() as work:
    source = os.path.join(work, "source")
    os.mkdir(source)
    subprocess.run([EDGE_SAMPLE, source, "--mapping", "3000", "--as", "2000", "--dow", "9000", "--seed", "7"],
                   check=True, stdout=subprocess.DEVNULL)
    originals = {}
    for name in ("MAPKOD.DBF",) + TABLES:
        data = read(os.path.join(source, name))
        originals[name] = (data, Layout(data))

    # One uninterrupted run gives the expected tables, and how long the parts
    # before and in the pass take.
    once = fresh(work, "once")
    start = time.monotonic()
    p = job(once)
    wait_for(os.path.join(once, "mapkod.jrn"), p, start + 300)
    pass_start = time.monotonic() - start
    _, err = p.communicate(timeout=300)
    total = time.monotonic() - start
    if p.returncode != 0 or os.path.exists(os.path.join(once, "mapkod.jrn")):
        print("the uninterrupted run failed: %s" % err.decode(errors="replace"), file=sys.stderr)
        sys.exit(1)
    expected = {name: read(os.path.join(once, name)) for name in ("MAPKOD.DBF",) + TABLES}
    pass_time = max(total - pass_start, 0.001)
    # The data must make a second pass visible: run the job again on the
    # result, without a journal, and the chained rows move once more.
    finish(once, "second run")
    twice = {name: read(os.path.join(once, name)) for name in ("MAPKOD.DBF",) + TABLES}
    if twice["DOW.DBF"] == expected["DOW.DBF"]:
        fail("the mapping has no chains that a second pass would follow")
    print("one run %.3f s, the pass from %.3f s" % (total, pass_start))

    landed = {"before the pass": 0, "in the pass": 0, "after the commit": 0, "in the undoing": 0}
    torn_seen = 0
    # The runs' speed varies with the machine's load, and a pass of a tenth
    # of a second can end before a kill aimed into it: a kill that comes
    # after the commit still has to end well, but the next one of its kind
    # aims earlier, and more kills follow (up to three times as many) until
    # enough have landed before and in the pass.
    early_aim, pass_aim = pass_start * 0.8, pass_time
    i = 0
    while i < KILLS * 3:
        if i >= KILLS and landed["before the pass"] >= KILLS // 5 and landed["in the pass"] >= KILLS // 4:
            break
        d = fresh(work, "kill%d" % i)
        # Half the moments anywhere before the pass, half in it.
        if i % 2 == 0:
            finished = kill_at(d, rng.uniform(0, early_aim))
        else:
            finished = kill_in_pass(d, pass_aim)
        journal = journal_open(d)
        # Once the journal is gone or committed the pass is committed: the
        # run was complete, and one more run is a second run.
        committed = not journal and all(read(os.path.join(d, t)) == expected[t] for t in TABLES)
        where = "after the commit" if finished or committed else "in the pass" if journal else "before the pass"
        landed[where] += 1
        if where == "after the commit":
            if i % 2 == 0:
                early_aim /= 2
            else:
                pass_aim /= 2
        what = "kill %d (%s)" % (i, where)
        readable(d, what)
        torn_seen += old_or_new(d, what, allow_torn=True)
        # Every third kill in the pass is followed by a kill of the run that
        # undoes it, early, while it writes the old bytes back.
        if journal and i % 3 == 1:
            p = job(d)
            time.sleep(rng.uniform(0, min(pass_time, 0.2)))
            p.kill()
            p.wait()
            if journal_open(d):
                landed["in the undoing"] += 1
            readable(d, what + ", then the undoing killed")
            torn_seen += old_or_new(d, what + ", then the undoing killed", allow_torn=True)
        if finish(d, what):
            same_as(d, what, twice if where == "after the commit" else expected)
        shutil.rmtree(d)
        i += 1

    # A cancel that comes after the pass ended (the pass took less time than
    # in the uninterrupted run, on a machine whose load changes) still has to
    # end well, but it is tried again, aiming earlier, so that the cancels
    # that stop the pass are what this part checks.
    cancelled = 0
    aim = pass_time * 0.8
    for i in range(CANCELS * 3):
        if cancelled == CANCELS:
            break
        d = fresh(work, "cancel%d" % i)
        p = job(d)
        if wait_for(os.path.join(d, "mapkod.jrn"), p, time.monotonic() + 120):
            time.sleep(rng.uniform(0, aim))
            p.send_signal(signal.SIGUSR1)
        _, err = p.communicate(timeout=300)
        what = "cancel %d" % i
        journal = journal_open(d)
        committed = not journal and all(read(os.path.join(d, t)) == expected[t] for t in TABLES)
        # Cancelled in the pass, the journal stays for the next run; a
        # cancel that came later found the pass committed.
        if p.returncode == 1 and journal:
            cancelled += 1
        elif p.returncode in (0, 1) and committed:
            aim /= 2
        else:
            fail("%s: the job ended with %d, %s journal: %s" %
                 (what, p.returncode, "a" if journal else "no", err.decode(errors="replace")))
        readable(d, what)
        old_or_new(d, what, allow_torn=False)
        if finish(d, what):
            same_as(d, what, twice if committed else expected)
        shutil.rmtree(d)

    print("kills: %s; torn records seen: %d; cancels that stopped the pass: %d of %d" %
          (", ".join("%d %s" % (n, k) for k, n in landed.items()), torn_seen, cancelled, CANCELS))
    # The moments must have reached what they are there for.
    if landed["before the pass"] < KILLS // 5 or landed["in the pass"] < KILLS // 4:
        fail("too few kills before or in the pass: %s" % landed)
    if cancelled < CANCELS:
        fail("too few cancels stopped the pass (%d of %d)" % (cancelled, CANCELS))

if failures:
    print("%d failure(s); seed %d" % (len(failures), SEED), file=sys.stderr)
    sys.exit(1)
