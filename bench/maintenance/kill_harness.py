#!/usr/bin/env python3
"""Reliability harness of the reserve copy and the restore: kills (SIGKILL) the compacting tool JC and the
restore (qotarn-tool restore) at random moments, many times each, on a registry of synthetic cases, and checks after
every kill that the registry opens with all its rows and that the reserve copy is the old one or the new one, sound.

It is a measurement run by hand, not a test of the suite:

    bench/maintenance/kill_harness.py --build build/rel [--kills 500] [--cases 1500] [--seed N]

What is checked after each kill:
  copy     qo.cvd opens and holds every row (qotarn-tool db check); qobak.cvd checks with its companion
           (qotarn-tool restore --check: opens, integrity check, the rows its companion records) and is byte for
           byte the copy before the run ("old") or a different, sound file ("new").
  restore  qo.cvd opens, passes the integrity check and holds the rows of the registry before the run ("old",
           same bytes) or those of the copy being restored ("new"); the copies restored from still check.
Every kill moment is drawn uniformly between the start and 1.15 times the run's usual duration (kept up to date by
a whole run every 25 kills, which must succeed in time), so a share of the runs end before their kill; those must
have succeeded. Leftovers of killed runs are counted after one last, whole run.
"""

import argparse
import collections
import hashlib
import os
import random
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

from race_harness import rows_of


class Harness:
    def __init__(self, build, work):
        self.tool = os.path.join(build, "tools", "qotarn-tool", "qotarn-tool")
        self.jc = os.path.join(build, "src", "app", "JC")
        self.generator = os.path.join(build, "bench", "maintenance", "qotarn-synthetic-registry")
        self.home = os.path.join(work, "home")
        self.system = os.path.join(self.home, "SYSTEM")
        self.registry = os.path.join(self.system, "qo.cvd")
        self.copy = os.path.join(self.system, "qobak.cvd")
        self.work = work
        self.password = None

    def run(self, *args, stdin=None):
        return subprocess.run(args, input=stdin, capture_output=True, text=True)

    def must(self, *args):
        done = self.run(*args)
        if done.returncode != 0:
            sys.exit("harness: %s failed: %s" % (" ".join(args), done.stderr.strip()))
        return done.stdout

    def prepare(self, cases):
        self.must(self.tool, "init", "--home", self.home)
        self.must(self.generator, "--home", self.home, "--cases", str(cases), "--tracings", "2",
                  "--chart-bytes", "512")
        # The password JC reads on its standard input, learnt the technician's way: the configuration's enciphered
        # value deciphered by the text cipher. It only ever travels through pipes.
        plain = self.must(self.tool, "config", "decrypt", "--home", self.home, "-")
        value = re.search(r"^PWDBRecords=(.*?)\r?$", plain, re.M).group(1)
        self.password = self.must(self.tool, "text-cipher", "decrypt", value).strip("\r\n")

    # "<table> <count>" lines of db check and restore --check, read as the race harness reads them.
    rows = staticmethod(rows_of)

    def registry_rows(self):
        done = self.run(self.tool, "db", "check", "--home", self.home)
        return self.rows(done.stdout) if done.returncode == 0 else None

    def copy_rows(self, copy):
        done = self.run(self.tool, "restore", "--home", self.home, "--check", copy)
        return {k: v for k, v in self.rows(done.stdout).items()} if done.returncode == 0 else None

    def start_jc(self):
        process = subprocess.Popen([self.jc, "-src:" + self.registry, "-dest:" + self.copy],
                                   stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        process.stdin.write((self.password + "\n").encode())
        process.stdin.close()
        return process

    def start_restore(self, copy):
        return subprocess.Popen([self.tool, "restore", "--home", self.home, copy],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def leftovers(self, *folders):
        return sorted(name for folder in folders for name in os.listdir(folder) if name.startswith("."))

    def remove_pre_restore_copies(self):
        for name in os.listdir(self.system):
            if "_prericopertura_" in name:
                os.remove(os.path.join(self.system, name))


def digest(path):
    with open(path, "rb") as file:
        return hashlib.sha256(file.read()).hexdigest()


class Timing:
    """The usual duration of a whole run, kept up to date: the machine is shared, so its speed drifts. Every run
    left to its end must succeed within a generous time; one that does not is a failure (a copy or restore that
    waits for ever, or refuses to run, is no better than a lost one)."""

    def __init__(self, start, failures, runs=5):
        self.start = start
        self.failures = failures
        self.recent = []
        for _ in range(runs):
            self.whole_run("first runs")

    @property
    def duration(self):
        return statistics.median(self.recent[-5:])

    def whole_run(self, when):
        limit = max(60.0, 30 * self.duration) if self.recent else 600.0
        begun = time.monotonic()
        process = self.start()
        try:
            code = process.wait(timeout=limit)
        except subprocess.TimeoutExpired:
            process.send_signal(signal.SIGKILL)
            process.wait()
            self.failures.append("%s: a whole run did not end within %.0f s" % (when, limit))
            return
        if code != 0:
            self.failures.append("%s: a whole run failed (exit %d)" % (when, code))
            return
        self.recent.append(time.monotonic() - begun)


def kill_at_random(process, limit, rng):
    """Sleeps a random share of the limit, then kills the process; the process's fate: killed, or its exit code."""
    time.sleep(rng.uniform(0.0, limit))
    if process.poll() is None:
        process.send_signal(signal.SIGKILL)
        process.wait()
        return "killed"
    return process.returncode


WHOLE_RUN_EVERY = 25


def copy_loop(h, kills, rng):
    expected = h.registry_rows()
    failures = []
    timing = Timing(h.start_jc, failures)
    if h.copy_rows(h.copy) is None:
        sys.exit("harness: the first reserve copy does not check")
    tally = collections.Counter()
    for i in range(kills):
        if i % WHOLE_RUN_EVERY == WHOLE_RUN_EVERY - 1:
            timing.whole_run("copy %d" % i)
        before = digest(h.copy)
        fate = kill_at_random(h.start_jc(), 1.15 * timing.duration, rng)
        registry = h.registry_rows()
        copy = h.copy_rows(h.copy)
        outcome = "old" if digest(h.copy) == before else "new"
        tally[("killed" if fate == "killed" else "ended", outcome)] += 1
        if fate not in ("killed", 0):
            failures.append("copy %d: the tool ended with exit %s" % (i, fate))
        if registry != expected:
            failures.append("copy %d: the registry holds %s, not %s" % (i, registry, expected))
        if copy is None or any(copy.get(t) != n for t, n in expected.items()):
            failures.append("copy %d: the %s reserve copy does not check (%s)" % (i, outcome, copy))
    left_before = h.leftovers(h.system)
    timing.whole_run("last run")
    return timing.duration, tally, failures, left_before, h.leftovers(h.system)


def restore_loop(h, kills, rng):
    # Two copies holding different registries, restored in turn: "old" and "new" are always told apart.
    folders = [os.path.join(h.work, name) for name in ("copia_a", "copia_b")]
    for index, folder in enumerate(folders):
        os.makedirs(folder)
        if index == 1:
            h.must(h.generator, "--home", h.home, "--cases", "7", "--tracings", "1")
        h.must(h.tool, "backup", "--home", h.home, "--to", folder)
    copies = [os.path.join(folder, "qobak.cvd") for folder in folders]
    copy_rows = [h.copy_rows(copy) for copy in copies]
    failures = []
    timing = Timing(lambda: h.start_restore(copies[1]), failures)
    h.remove_pre_restore_copies()
    state = h.registry_rows()
    tally = collections.Counter()
    for i in range(kills):
        source = i % 2
        if i % WHOLE_RUN_EVERY == WHOLE_RUN_EVERY - 1:
            timing.whole_run("restore %d" % i)
            state = h.registry_rows()
        before = digest(h.registry)
        fate = kill_at_random(h.start_restore(copies[source]), 1.15 * timing.duration, rng)
        registry = h.registry_rows()
        outcome = "old" if digest(h.registry) == before else "new"
        tally[("killed" if fate == "killed" else "ended", outcome)] += 1
        if fate not in ("killed", 0):
            failures.append("restore %d: the restore ended with exit %s" % (i, fate))
        wanted = state if outcome == "old" else copy_rows[source]
        if registry is None or registry != {t: n for t, n in wanted.items() if t in registry}:
            failures.append("restore %d: the %s registry holds %s, not %s" % (i, outcome, registry, wanted))
        else:
            state = registry
        h.remove_pre_restore_copies()
    if not all(h.copy_rows(copy) == rows for copy, rows in zip(copies, copy_rows)):
        failures.append("a copy restored from does not check any more")
    left_before = h.leftovers(h.system)
    timing.whole_run("last run")
    h.remove_pre_restore_copies()
    return timing.duration, tally, failures, left_before, h.leftovers(h.system)


def report(name, kills, result, elapsed):
    duration, tally, failures, left_before, left_after = result
    print("%s: %d runs killed at random, usual duration %.3f s (at the end), %.0f s in all"
          % (name, kills, duration, elapsed))
    for (fate, outcome), count in sorted(tally.items()):
        print("  %-6s -> %-3s %4d" % (fate, outcome, count))
    print("  failures: %d" % len(failures))
    for failure in failures[:10]:
        print("    " + failure)
    print("  leftovers after the kills: %d; after one more whole run: %d" % (len(left_before), len(left_after)))
    return not failures and not left_after


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default="build/rel", help="build folder (Release)")
    parser.add_argument("--kills", type=int, default=500, help="kills of each kind")
    parser.add_argument("--cases", type=int, default=1500, help="synthetic cases of the registry")
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--only", choices=("copy", "restore"), default=None)
    args = parser.parse_args()
    seed = args.seed if args.seed is not None else random.randrange(1 << 30)
    rng = random.Random(seed)
    work = tempfile.mkdtemp(prefix="qotarn-harness-")
    try:
        h = Harness(os.path.abspath(args.build), work)
        h.prepare(args.cases)
        print("registry: %d synthetic cases, %d bytes; seed %d" % (args.cases, os.path.getsize(h.registry), seed))
        sound = True
        if args.only in (None, "copy"):
            begun = time.monotonic()
            result = copy_loop(h, args.kills, rng)
            sound &= report("reserve copy (JC killed)", args.kills, result, time.monotonic() - begun)
        if args.only in (None, "restore"):
            begun = time.monotonic()
            result = restore_loop(h, args.kills, rng)
            sound &= report("restore (qotarn-tool restore killed)", args.kills, result, time.monotonic() - begun)
        return 0 if sound else 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
