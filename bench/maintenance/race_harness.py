#!/usr/bin/env python3
"""Race harness of the commands that work on one program folder: every pair of them (a command with itself too)
started together at random offsets, many times each, on a registry of synthetic cases, and the installation checked
after every run.

It is a measurement run by hand, not a test of the suite:

    bench/maintenance/race_harness.py --build build/rel [--runs 50] [--cases 1000] [--import-cases 300]
                                      [--seed N] [--only A+B ...] [--keep DIR]

The commands (qotarn-tool unless said otherwise), each on the run's own copy of one prepared program folder:
  import       import of a CSV of a few hundred new cases (import with itself: the same file twice)
  demo         demo into the same, existing program folder: it must refuse, and change nothing
  restore      restore of the installation's own reserve copy SYSTEM/qobak.cvd
  backup       backup into the system folder (a new qobak.cvd)
  passwd       db passwd (a new random registry password)
  export       export OUT.csv
  export-deid  export --deidentify OUT.csv (the first one of an installation makes its pseudonym secret)
  program      the program itself (qotarn --home DIR, offscreen) left at its main menu, then terminated

The prepared folder holds a registry "B" of synthetic cases and a reserve copy "C" made before the last few cases
were added, so that the registry, the copy and the import are told apart by their row counts. The second command
starts after a random offset, from 0 to 1.2 times the faster command's usual duration, the first command being
either of the two.

What is checked after each run (a failure of any is an invariant failure; there must be none):
  registry    qotarn-tool db check passes (integrity ok) and the registry holds the rows of an order of the
              commands that agrees with their outcomes and their times (a command that ended before the other began
              comes first): an import adds its cases (never twice: a second import of one file refuses its
              homonyms), a restore brings the reserve copy's rows, a backup makes the copy of the registry's rows;
              a command that refused or failed changed nothing
  copies      qobak.cvd and every qo_prericopertura_*.cvd check (qotarn-tool restore --check); qobak.cvd holds the
              rows of that order, each pre-restore copy those of the registry its restore replaced, one per restore
  exports     an export that succeeded wrote its file, complete (the reference columns, one row per tracing of
              the registry it saw, CR LF); one that failed wrote none; a de-identified export's pseudonyms are
              those of a later de-identified export (the installation's secret survived)
  settings    the configuration holds no pending password and opens the registry (also after a db passwd); its
              templates (sys.key.stampo, qo.cvd.stampo) open each other as start-up would restore them
  exclusion   the program never reaches its main menu while a restore or a password change runs on its folder,
              two programs never both reach it, and a program refused is refused as a second instance
  demo        refuses, and leaves nothing beside or inside the program folder
  leftovers   no staging file, journal or other new file in the system folder but those the outcomes explain
A run's folder is kept (under --keep) only when it failed; the failure lists how to replay the run alone.
"""

import argparse
import collections
import csv
import io
import itertools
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

ROWS = re.compile(r"^(\w+)\s+(\d+)$")
KINDS = ("import", "demo", "restore", "backup", "passwd", "export", "export-deid", "program")
# Texts of a command that declined to run beside another: refused as busy, changing nothing.
BUSY = re.compile(r"is busy|busy:|is running|being made|another restore|close it|is being written")
POLL = 0.005


def rows_of(text):
    found = {}
    for line in text.splitlines():
        match = ROWS.match(line.strip())
        if match:
            found[match.group(1)] = int(match.group(2))
    return found


def add_rows(a, b):
    return {t: a.get(t, 0) + b.get(t, 0) for t in set(a) | set(b)}


def sub_rows(a, b):
    return {t: a.get(t, 0) - b.get(t, 0) for t in set(a) | set(b)}


class Tools:
    def __init__(self, build):
        self.tool = os.path.join(build, "tools", "qotarn-tool", "qotarn-tool")
        self.program = os.path.join(build, "src", "app", "qotarn")
        self.generator = os.path.join(build, "bench", "maintenance", "qotarn-synthetic-registry")
        for path in (self.tool, self.program, self.generator):
            if not os.access(path, os.X_OK):
                sys.exit("harness: %s is missing: build the targets qotarn_programs and qotarn-synthetic-registry"
                         % path)
        self.env = {k: v for k, v in os.environ.items() if k != "QOTARN_HOME"}
        self.program_env = dict(self.env, QT_QPA_PLATFORM="offscreen")

    def run(self, *args, stdin=None):
        return subprocess.run(args, input=stdin, capture_output=True, text=True, env=self.env)

    def must(self, *args):
        done = self.run(*args)
        if done.returncode != 0:
            sys.exit("harness: %s failed: %s" % (" ".join(args), done.stderr.strip()))
        return done.stdout

    def registry_rows(self, home):
        """The rows of the registry, or the reason it does not check."""
        done = self.run(self.tool, "db", "check", "--home", home)
        if done.returncode != 0 or "integrity check: ok" not in done.stdout:
            return None, done.stderr.strip() or done.stdout.strip()
        return rows_of(done.stdout), None

    def copy_rows(self, home, copy):
        done = self.run(self.tool, "restore", "--home", home, "--check", copy)
        if done.returncode != 0:
            return None, done.stderr.strip()
        return rows_of(done.stdout), None

    def config_text(self, home):
        done = self.run(self.tool, "config", "decrypt", "--home", home, "-")
        return done.stdout if done.returncode == 0 else None


def system_of(home):
    return os.path.join(home, "SYSTEM")


def copy_home(source, target):
    shutil.copytree(source, target, symlinks=True)


def read_export(path):
    """(header, rows) of an export file, or a reason it is not whole."""
    with open(path, "rb") as file:
        data = file.read()
    if not data.endswith(b"\r\n"):
        return None, "does not end with CR LF (%d bytes)" % len(data)
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as error:
        return None, "not UTF-8: %s" % error
    records = list(csv.reader(io.StringIO(text, newline="")))
    if not records:
        return None, "empty"
    header, body = records[0], records[1:]
    short = [i for i, row in enumerate(body) if len(row) != len(header)]
    if short:
        return None, "row %d has %d fields, not %d" % (short[0] + 2, len(body[short[0]]), len(header))
    return (header, body), None


def pseudonyms(export):
    header, body = export
    column = header.index("PseudonimoPaziente")
    return {row[column] for row in body}


# ---------------------------------------------------------------------------------------------------------------
# The prepared installation and what the harness knows of it


class Prepared:
    """The program folder every run starts from, and the rows of each state the commands can leave it in."""

    def __init__(self, tools, work, cases, import_cases):
        self.tools = tools
        self.home = os.path.join(work, "prepared", "home")
        self.csv = os.path.join(work, "prepared", "cases.csv")
        self.scratch = os.path.join(work, "scratch")
        os.makedirs(self.scratch)
        t = tools
        t.must(t.tool, "init", "--home", self.home)
        t.must(t.generator, "--home", self.home, "--cases", str(cases), "--tracings", "2", "--chart-bytes", "512")
        t.must(t.tool, "backup", "--home", self.home)
        t.must(t.generator, "--home", self.home, "--cases", "37", "--tracings", "1", "--chart-bytes", "512")
        write_cases_csv(self.csv, import_cases)
        self.system_entries = set(os.listdir(system_of(self.home)))
        # The registry's and the copy's rows, and what one import adds.
        self.rows = {}
        self.rows["B"], why = t.registry_rows(self.home)
        if why:
            sys.exit("harness: the prepared registry does not check: " + why)
        self.rows["C"], why = t.copy_rows(self.home, os.path.join(system_of(self.home), "qobak.cvd"))
        if why:
            sys.exit("harness: the prepared reserve copy does not check: " + why)
        self.tables = sorted(self.rows["B"])
        self.rows["C"] = {k: self.rows["C"].get(k, 0) for k in self.tables}
        # Exports of each state: their columns, their rows, and the cases of the copy (always in the registry).
        self.tracings = {}
        self.headers = {}
        home = self.fresh("measure")
        self.export_of(home, "B")
        t.must(t.tool, "import", "--home", home, self.csv)
        imported, _ = t.registry_rows(home)
        self.added = sub_rows(imported, self.rows["B"])
        self.export_of(home, "B+I")
        t.must(t.tool, "restore", "--home", home, os.path.join(system_of(home), "qobak.cvd"))
        self.export_of(home, "C")
        self.copy_cases = len(pseudonyms(self.read(home, "C", True)))
        states = (("B", False), ("C", False), ("B", True), ("C", True))
        if len({tuple(sorted(self.state_rows(s).items())) for s in states}) != 4 or len(set(self.tracings.values())) != 3:
            sys.exit("harness: the registry's states cannot be told apart by their rows; change --cases")
        self.tracings["C+I"] = self.tracings["C"] + self.tracings["B+I"] - self.tracings["B"]
        shutil.rmtree(os.path.dirname(home))

    def fresh(self, name):
        home = os.path.join(self.scratch, name, "home")
        shutil.rmtree(os.path.dirname(home), ignore_errors=True)
        copy_home(self.home, home)
        return home

    def export_of(self, home, state):
        for deid in (False, True):
            export = self.read(home, state, deid)
            self.tracings[state] = len(export[1])
            self.headers[deid] = export[0]

    def read(self, home, state, deid):
        out = os.path.join(os.path.dirname(home), "%s-%d.csv" % (state, deid))
        self.tools.must(self.tools.tool, "export", "--home", home, *(["--deidentify"] if deid else []), out)
        export, why = read_export(out)
        if why:
            sys.exit("harness: the reference export is not whole: " + why)
        return export

    def state_rows(self, state):
        base, imported = state
        rows = dict(self.rows[base])
        return add_rows(rows, self.added) if imported else rows

    def state_tracings(self, state):
        base, imported = state
        return self.tracings[base + ("+I" if imported else "")]


def write_cases_csv(path, count):
    def letters(n):
        text = ""
        for _ in range(4):
            text = chr(ord("a") + n % 26) + text
            n //= 26
        return text

    with open(path, "w", encoding="utf-8", newline="") as file:
        out = csv.writer(file, lineterminator="\r\n")
        out.writerow(["Cognome", "Nome", "MedicoIntervista", "DataDiNascita", "DataPrimaIntervista", "p", "g", "a",
                      "e", "Annotazioni"])
        for i in range(count):
            year = 1960 + i % 40
            out.writerow(["Gara" + letters(i), "Prova" + letters(count - i), "Dott.ssa Corsa",
                          "%02d/%02d/%d" % (1 + i % 28, 1 + i % 12, year), "15/03/2021", i % 3, i % 2, 0, 0,
                          "caso della prova di concorrenza %d" % i])


# ---------------------------------------------------------------------------------------------------------------
# One command of a run


class Command:
    def __init__(self, kind, tag, run_dir, home, tools):
        self.kind = kind
        self.tag = tag
        self.home = home
        self.tools = tools
        self.out = os.path.join(run_dir, "out", tag + ".csv")
        self.stdout = os.path.join(run_dir, tag + ".out")
        self.stderr = os.path.join(run_dir, tag + ".err")
        self.process = None
        self.start = None
        self.end = None           # tools: the exit; the program: its main menu, or its refusal seen
        self.code = None
        self.lock_seen = None     # the program: when it was first seen holding the single-instance lock
        self.menu = None
        self.outcome = None

    @property
    def is_program(self):
        return self.kind == "program"

    def argv(self, prepared_csv):
        tool, home = self.tools.tool, self.home
        return {
            "import": [tool, "import", "--home", home, prepared_csv],
            "demo": [tool, "demo", "--home", home, "--cases", "20"],
            "restore": [tool, "restore", "--home", home, os.path.join(system_of(home), "qobak.cvd")],
            "backup": [tool, "backup", "--home", home],
            "passwd": [tool, "db", "passwd", "--home", home],
            "export": [tool, "export", "--home", home, self.out],
            "export-deid": [tool, "export", "--home", home, "--deidentify", self.out],
            "program": [self.tools.program, "--home", home],
        }[self.kind]

    def launch(self, prepared_csv):
        env = self.tools.program_env if self.is_program else self.tools.env
        with open(self.stdout, "wb") as out, open(self.stderr, "wb") as err:
            self.start = time.monotonic()
            self.process = subprocess.Popen(self.argv(prepared_csv), stdin=subprocess.DEVNULL, stdout=out,
                                            stderr=err, env=env)

    def text(self, which):
        try:
            with open(self.stderr if which == "err" else self.stdout, encoding="utf-8", errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def classify(self):
        """ok, busy, homonyms, exists (demo's refusal), failed; the program: menu, refused, stuck, exit N."""
        if self.is_program:
            return self.outcome
        if self.code == 0:
            return "ok"
        err = self.text("err")
        if "refused for its homonyms" in err:
            return "homonyms"
        if "already holds an installation" in err:
            return "exists"
        if BUSY.search(err):
            return "busy"
        return "failed"

    def error_line(self):
        lines = [line for line in self.text("err").splitlines() if line.strip()]
        return lines[-1] if lines else "(exit %s, nothing on standard error)" % self.code


class ProgramWatch:
    """What the program is doing, seen from outside: the main menu is entered when the system log gains its
    "Ingresso programma" entry; the single-instance lock names its holder's process."""

    def __init__(self, home):
        self.log = os.path.join(system_of(home), "logs", "sys.log")
        self.lock = os.path.join(system_of(home), "qotarn.lock")
        self.before = self.menu_entries()

    def menu_entries(self):
        try:
            with open(self.log, "rb") as file:
                return file.read().count(b"Ingresso programma")
        except OSError:
            return 0

    def holder(self):
        try:
            with open(self.lock, "rb") as file:
                first = file.read(64).split(b"\n", 1)[0]
            return int(first) if first.strip().isdigit() else None
        except OSError:
            return None


# ---------------------------------------------------------------------------------------------------------------
# A run of a pair


class Runner:
    def __init__(self, tools, prepared, work, keep, durations):
        self.tools = tools
        self.prepared = prepared
        self.work = work
        self.keep = keep
        self.durations = durations

    def start_and_watch(self, commands, first, offset, run_dir):
        """Starts commands[first], the other one offset seconds later, watches both to their end (programs: to their
        menu or their refusal), then terminates the programs. Returns the failures seen while watching."""
        failures = []
        order = [commands[first], commands[1 - first]]
        watch = ProgramWatch(order[0].home)
        menus_seen = watch.before
        begun = time.monotonic()
        slowest = max(self.durations[c.kind] for c in commands)
        limit = 60.0 + 20 * slowest
        lock_grace = max(4.0, 4 * self.durations.get("program-lock", 0.5))
        menu_grace = max(20.0, 6 * self.durations.get("program", 2.0))
        order[0].launch(self.prepared.csv)
        while True:
            now = time.monotonic()
            if order[1].process is None and now >= begun + offset:
                order[1].launch(self.prepared.csv)
                continue
            entries = watch.menu_entries() if any(c.is_program for c in commands) else 0
            holder = watch.holder()
            for c in commands:
                if c.process is None or c.end is not None:
                    continue
                code = c.process.poll()
                if not c.is_program:
                    if code is not None:
                        c.end, c.code = now, code
                    continue
                if code is not None:
                    c.end, c.code, c.outcome = now, code, "exit %d" % code
                elif holder == c.process.pid and c.lock_seen is None:
                    c.lock_seen = now
                if c.end is None and entries > menus_seen and c.lock_seen is not None:
                    menus_seen = entries
                    c.end, c.menu, c.outcome = now, now, "menu"
                elif c.end is None and c.lock_seen is None and now - c.start > lock_grace and \
                        all(o.end is not None for o in commands if o is not c and not o.is_program):
                    c.end, c.outcome = now, "refused"
                elif c.end is None and c.lock_seen is not None and now - c.lock_seen > menu_grace:
                    c.end, c.outcome = now, "stuck"
                    failures.append("%s held the single-instance lock %.0f s without reaching its main menu"
                                    % (c.tag, menu_grace))
            if all(c.end is not None for c in commands) and order[1].process is not None:
                break
            if now - begun > limit:
                for c in commands:
                    if c.end is None:
                        failures.append("%s did not end within %.0f s" % (c.tag, limit))
                        c.end, c.code = now, "hung"
                        c.outcome = "hung"
                break
            time.sleep(POLL)
        for c in commands:
            if c.process.poll() is None:
                c.process.send_signal(signal.SIGTERM if c.is_program else signal.SIGKILL)
                try:
                    c.process.wait(timeout=15)
                except subprocess.TimeoutExpired:
                    c.process.send_signal(signal.SIGKILL)
                    c.process.wait()
                    failures.append("%s did not end on SIGTERM" % c.tag)
        return failures

    def run(self, pair, index, rng, forced=None):
        kinds = list(pair)
        name = "%s+%s" % pair
        run_dir = os.path.join(self.work, "runs", "%s-%03d" % (name, index))
        home = os.path.join(run_dir, "home")
        copy_home(self.prepared.home, home)
        os.makedirs(os.path.join(run_dir, "out"))
        tags = [k if kinds[0] != kinds[1] else "%s#%d" % (k, i + 1) for i, k in enumerate(kinds)]
        commands = [Command(k, t, run_dir, home, self.tools) for k, t in zip(kinds, tags)]
        if forced:
            first = 0 if forced[0] == tags[0] else 1
            offset = forced[1]
        else:
            first = rng.randrange(2)
            offset = rng.uniform(0.0, 1.2 * min(self.durations[k] for k in kinds))
        copy_before = file_bytes(os.path.join(system_of(home), "qobak.cvd"))
        failures = self.start_and_watch(commands, first, offset, run_dir)
        failures += Checker(self.tools, self.prepared, run_dir, home, commands, copy_before).check()
        outcome = tuple(c.classify() for c in commands)
        replay = "--only %s --first %s --offset %.4f" % (name, commands[first].tag, offset)
        if failures:
            details = ["%s: %s, exit %s: %s" % (c.tag, c.classify(), c.code, c.error_line().strip())
                       for c in commands]
            failures = ["%s run %d (%s first, %.3f s later the other; replay: %s): %s"
                        % (name, index, commands[first].tag, offset, replay, f) for f in failures]
            failures.append("  commands: " + "; ".join(details))
            if self.keep:
                kept = os.path.join(self.keep, os.path.basename(run_dir))
                shutil.rmtree(kept, ignore_errors=True)
                shutil.copytree(run_dir, kept, symlinks=True)
                failures.append("  kept in " + kept)
        shutil.rmtree(run_dir, ignore_errors=True)
        messages = [(c.kind, c.classify(), plain_message(c.error_line(), run_dir)) for c in commands
                    if not c.is_program and c.classify() != "ok"]
        return outcome, failures, messages


def plain_message(text, run_dir):
    """A command's message with what differs from run to run (the run's folder, process numbers, times) elided."""
    text = text.strip().replace(run_dir, "<run>")
    text = re.sub(r"pid \d+", "pid N", text)
    return re.sub(r"\d{8}_\d{6}", "<moment>", text)


def file_bytes(path):
    try:
        with open(path, "rb") as file:
            return file.read()
    except OSError:
        return None


# ---------------------------------------------------------------------------------------------------------------
# The checks after a run


class Checker:
    def __init__(self, tools, prepared, run_dir, home, commands, copy_before):
        self.t = tools
        self.p = prepared
        self.run_dir = run_dir
        self.home = home
        self.system = system_of(home)
        self.commands = commands
        self.copy_before = copy_before
        self.failures = []

    def fail(self, text):
        self.failures.append(text)

    def check(self):
        outcomes = {c.tag: c.classify() for c in self.commands}
        # The configuration first: db check settles a pending password change, and would hide one left behind.
        config = self.t.config_text(self.home)
        if config is None:
            self.fail("the configuration does not decipher")
        elif re.search(r"^PWDBRecordsPending=.+$", config, re.M):
            self.fail("the configuration still holds a pending registry password after every command ended")
        registry, why = self.t.registry_rows(self.home)
        if registry is None:
            self.fail("the registry does not open or check through the configuration: " + why)
        copy_path = os.path.join(self.system, "qobak.cvd")
        copy, why = self.t.copy_rows(self.home, copy_path)
        if copy is None:
            self.fail("the reserve copy qobak.cvd does not check: " + why)
        kept = sorted(n for n in os.listdir(self.system) if re.match(r"qo_prericopertura_.*\.cvd$", n))
        kept_rows = []
        for name in kept:
            rows, why = self.t.copy_rows(self.home, os.path.join(self.system, name))
            if rows is None:
                self.fail("the pre-restore copy %s does not check: %s" % (name, why))
            kept_rows.append(rows)
        exports = self.check_exports(outcomes)
        self.check_order(registry, copy, kept_rows, exports)
        self.check_pseudonyms(exports)
        self.check_templates()
        self.check_exclusion()
        self.check_demo()
        self.check_leftovers(outcomes)
        for c in self.commands:
            if c.classify() == "failed":
                self.fail("%s failed for no race it could name: %s" % (c.tag, c.error_line()))
        return self.failures

    def check_exports(self, outcomes):
        """The export files, read: {tag: (header, rows)} of those that succeeded."""
        exports = {}
        for c in self.commands:
            if not c.kind.startswith("export"):
                continue
            present = os.path.exists(c.out)
            if outcomes[c.tag] != "ok":
                if present:
                    self.fail("%s did not succeed (%s) but left its file" % (c.tag, outcomes[c.tag]))
                continue
            if not present:
                self.fail("%s succeeded but its file is missing" % c.tag)
                continue
            export, why = read_export(c.out)
            if why:
                self.fail("%s succeeded but its file is not whole: %s" % (c.tag, why))
                continue
            if export[0] != self.p.headers[c.kind == "export-deid"]:
                self.fail("%s succeeded but its columns are not the reference ones" % c.tag)
                continue
            exports[c.tag] = export
        stray = [n for n in os.listdir(os.path.join(self.run_dir, "out")) if n.startswith(".")]
        if stray:
            self.fail("the export folder holds leftovers: %s" % ", ".join(stray))
        return exports

    def orders(self):
        """The orders of the commands that their times allow: one that ended before the other began comes first."""
        a, b = self.commands
        allowed = []
        for first, second in ((a, b), (b, a)):
            if second.end is not None and first.start is not None and second.end < first.start and \
                    not second.is_program:
                continue
            allowed.append((first, second))
        return allowed

    def check_order(self, registry, copy, kept_rows, exports):
        if registry is None or copy is None:
            return
        p = self.p
        tables = p.tables
        explained = []
        for order in self.orders():
            reg, bak = ("B", False), ("C", False)
            kept = []
            seen = {}
            sound = True
            for c in order:
                outcome = c.classify()
                if c.kind == "import" and outcome == "ok":
                    sound &= not reg[1]
                    reg = (reg[0], True)
                elif c.kind == "import" and outcome == "homonyms":
                    sound &= reg[1]
                elif c.kind == "restore" and outcome == "ok":
                    kept.append(reg)
                    reg = bak
                elif c.kind == "backup" and outcome == "ok":
                    bak = reg
                elif c.kind.startswith("export") and outcome == "ok":
                    seen[c.tag] = reg
            sound &= {t: registry.get(t) for t in tables} == p.state_rows(reg)
            sound &= {t: copy.get(t) for t in tables} == p.state_rows(bak)
            sound &= sorted(tuple(sorted(p.state_rows(s).items())) for s in kept) == \
                sorted(tuple(sorted({t: r.get(t) for t in tables}.items())) for r in kept_rows if r)
            sound &= len(kept) == len(kept_rows)
            for tag, state in seen.items():
                if tag in exports:
                    sound &= len(exports[tag][1]) == p.state_tracings(state)
            if sound:
                explained.append(" then ".join(c.tag for c in order))
        if not explained:
            shown = {t: registry.get(t) for t in tables}
            self.fail("no order of the commands explains the outcome: registry %s, copy %s, %d pre-restore copies, "
                      "export rows %s" % (shown, {t: copy.get(t) for t in tables}, len(kept_rows),
                                          {t: len(e[1]) for t, e in exports.items()}))
        if all(c.kind == "import" for c in self.commands) and all(c.classify() == "ok" for c in self.commands):
            self.fail("the same file was imported twice")
        if self.copy_before is not None and not any(c.kind == "backup" and c.classify() == "ok"
                                                    for c in self.commands):
            if file_bytes(os.path.join(self.system, "qobak.cvd")) != self.copy_before:
                self.fail("qobak.cvd changed although no backup succeeded")

    def check_pseudonyms(self, exports):
        deid = {t: e for t, e in exports.items() if t.startswith("export-deid")}
        if not deid:
            return
        out = os.path.join(self.run_dir, "verify.csv")
        done = self.t.run(self.t.tool, "export", "--home", self.home, "--deidentify", out)
        if done.returncode != 0:
            self.fail("a de-identified export after the run fails: " + done.stderr.strip())
            return
        later, why = read_export(out)
        if why:
            self.fail("the de-identified export after the run is not whole: " + why)
            return
        for tag, export in deid.items():
            common = len(pseudonyms(export) & pseudonyms(later))
            if common < self.p.copy_cases:
                self.fail("%s gave other pseudonyms than a later export (%d in common, at least %d expected): the "
                          "installation's secret changed" % (tag, common, self.p.copy_cases))

    def check_templates(self):
        """The configuration's template and the template registry, as start-up would restore them, open."""
        home = os.path.join(self.run_dir, "templates-restored", "home")
        system = system_of(home)
        os.makedirs(system)
        templates = os.path.join(self.system, "templates")
        shutil.copytree(templates, os.path.join(system, "templates"))
        shutil.copyfile(os.path.join(templates, "sys.key.stampo"), os.path.join(system, "sys.key"))
        shutil.copyfile(os.path.join(templates, "qo.cvd.stampo"), os.path.join(system, "qo.cvd"))
        rows, why = self.t.registry_rows(home)
        if rows is None:
            self.fail("the templates do not open each other (sys.key.stampo and qo.cvd.stampo): " + why)

    def check_exclusion(self):
        programs = [c for c in self.commands if c.is_program]
        others = [c for c in self.commands if not c.is_program]
        for p in programs:
            if p.outcome not in ("menu", "refused"):
                self.fail("%s ended as %s (%s)" % (p.tag, p.outcome, p.text("err").strip()[-300:]))
        if len(programs) == 2:
            menus = [p for p in programs if p.outcome == "menu"]
            if len(menus) == 2:
                self.fail("two programs reached their main menu on one folder")
            if not menus:
                self.fail("neither program reached its main menu")
        for p in programs:
            for c in others:
                if c.kind in ("restore", "passwd") and c.classify() == "ok" and p.outcome == "menu" and \
                        not c.end < p.menu:
                    self.fail("%s succeeded while %s was at its main menu" % (c.tag, p.tag))
            if p.outcome == "refused":
                # Only a holder of the single-instance lock at the moment the program looked refuses it: a restore
                # or a password change running then, or the other program.
                holders = [c for c in self.commands if c is not p and
                           ((c.is_program and c.outcome == "menu") or
                            (c.kind in ("restore", "passwd") and c.start < p.start + 4.0 and c.end > p.start))]
                if not holders:
                    self.fail("%s was refused as a second instance with no other holder of the folder" % p.tag)

    def check_demo(self):
        parent = os.path.dirname(self.home)
        stray = [n for n in os.listdir(parent) if "qotarn-new" in n]
        stray += [n for n in os.listdir(self.home) if "qotarn-new" in n]
        if stray:
            self.fail("staging folders left: %s" % ", ".join(stray))
        for c in self.commands:
            if c.kind == "demo" and c.classify() != "exists":
                self.fail("demo into the existing program folder did not refuse it: %s" % c.classify())

    def check_leftovers(self, outcomes):
        allowed = re.compile(r"^(qo_prericopertura_.*\.(cvd|key)|.*\.lock|qobak\.(cvd|key|esito)|logs|sys\.key\.bak)$")
        new = sorted(n for n in set(os.listdir(self.system)) - self.p.system_entries if not allowed.match(n))
        if new:
            self.fail("new files in the system folder: %s" % ", ".join(new))
        journals = [n for n in os.listdir(self.system) if n.endswith("-journal") or n.endswith("-wal")]
        if journals:
            self.fail("journals left in the system folder: %s" % ", ".join(journals))


# ---------------------------------------------------------------------------------------------------------------


def usual_durations(tools, prepared, runs=3):
    """The usual duration of each command alone (the program: to its main menu), median of a few runs."""
    durations = {}
    lock_times = []
    for kind in KINDS:
        times = []
        for i in range(runs):
            home = prepared.fresh("alone-%s-%d" % (kind, i))
            run_dir = os.path.dirname(home)
            os.makedirs(os.path.join(run_dir, "out"))
            command = Command(kind, kind, run_dir, home, tools)
            watch = ProgramWatch(home)
            command.launch(prepared.csv)
            expected = "exists" if kind == "demo" else ("menu" if kind == "program" else "ok")
            while True:
                now = time.monotonic()
                if command.is_program:
                    if watch.holder() == command.process.pid and command.lock_seen is None:
                        command.lock_seen = now
                    if watch.menu_entries() > watch.before:
                        command.end, command.outcome = now, "menu"
                    elif command.process.poll() is not None:
                        command.end, command.outcome = now, "exit %d" % command.process.returncode
                    elif now - command.start > 120:
                        command.end, command.outcome = now, "stuck"
                elif command.process.poll() is not None:
                    command.end, command.code = now, command.process.returncode
                if command.end is not None:
                    break
                time.sleep(POLL)
            if command.is_program:
                command.process.send_signal(signal.SIGTERM)
                command.process.wait()
                if command.lock_seen is not None:
                    lock_times.append(command.lock_seen - command.start)
            if command.classify() != expected:
                sys.exit("harness: %s alone ended as %s, not %s: %s" % (kind, command.classify(), expected,
                                                                         command.error_line()))
            times.append(command.end - command.start)
            shutil.rmtree(run_dir)
        durations[kind] = statistics.median(times)
    durations["program-lock"] = statistics.median(lock_times) if lock_times else 0.5
    return durations


def pair_name(pair):
    return "%s+%s" % pair


def parse_pair(text):
    kinds = text.split("+")
    if len(kinds) != 2 or any(k not in KINDS for k in kinds):
        raise argparse.ArgumentTypeError("a pair is KIND+KIND, KIND one of " + ", ".join(KINDS))
    return tuple(sorted(kinds, key=KINDS.index))


CATEGORIES = {"ok": "succeeded", "menu": "succeeded", "busy": "refused busy", "refused": "refused busy",
              "homonyms": "refused its homonyms", "exists": "refused the existing folder"}


def summary(outcome):
    """A run's outcome in words: "both succeeded", "one succeeded, one refused busy", ..."""
    kinds = collections.Counter(CATEGORIES.get(o, "failed") for o in outcome)
    if len(kinds) == 1:
        return "both " + next(iter(kinds))
    return ", ".join("one " + k for k in sorted(kinds))


def report_pair(name, runs, tally, failures):
    shown = ", ".join("%s %d" % (" + ".join(k), n) for k, n in sorted(tally.items(), key=lambda x: (-x[1], x[0])))
    print("%-26s %4d %8d  | %s" % (name, runs, failures, shown), flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default="build/rel", help="build folder (Release)")
    parser.add_argument("--runs", type=int, default=50, help="runs of each pair")
    parser.add_argument("--cases", type=int, default=1000, help="synthetic cases of the registry")
    parser.add_argument("--import-cases", type=int, default=300, help="cases of the imported CSV file")
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--only", type=parse_pair, action="append", help="only this pair (KIND+KIND), repeatable")
    parser.add_argument("--first", default=None, help="replay: the command started first (its tag)")
    parser.add_argument("--offset", type=float, default=None, help="replay: the second command's offset (s)")
    parser.add_argument("--keep", default=None, help="folder where the folders of failed runs are kept")
    args = parser.parse_args()
    if (args.first is None) != (args.offset is None):
        parser.error("--first and --offset go together")
    seed = args.seed if args.seed is not None else random.randrange(1 << 30)
    rng = random.Random(seed)
    pairs = args.only or list(itertools.combinations_with_replacement(KINDS, 2))
    if args.keep:
        os.makedirs(args.keep, exist_ok=True)
    work = tempfile.mkdtemp(prefix="qotarn-race-")
    try:
        tools = Tools(os.path.abspath(args.build))
        begun = time.monotonic()
        prepared = Prepared(tools, work, args.cases, args.import_cases)
        durations = usual_durations(tools, prepared)
        print("registry: %d synthetic cases (%s), reserve copy %s, import of %d cases; seed %d"
              % (args.cases, prepared.rows["B"], prepared.rows["C"], args.import_cases, seed))
        print("usual durations: " + ", ".join("%s %.3f s" % (k, durations[k]) for k in KINDS)
              + "; the program holds its lock after %.3f s" % durations["program-lock"])
        print("%-26s %4s %8s  | %s" % ("pair", "runs", "failures", "outcomes (in the pair's order)"), flush=True)
        runner = Runner(tools, prepared, work, args.keep and os.path.abspath(args.keep), durations)
        all_failures = []
        messages = collections.Counter()
        totals = collections.Counter()
        failed_runs = 0
        for pair in pairs:
            tally = collections.Counter()
            pair_failures = 0
            for index in range(args.runs):
                forced = (args.first, args.offset) if args.first is not None else None
                outcome, failures, said = runner.run(pair, index, rng, forced)
                tally[outcome] += 1
                totals[summary(outcome)] += 1
                messages.update(said)
                if failures:
                    pair_failures += 1
                    all_failures += failures
                    for line in failures:
                        print("  " + line, file=sys.stderr, flush=True)
            failed_runs += pair_failures
            report_pair(pair_name(pair), args.runs, tally, pair_failures)
        print("total: %d pairs, %d runs, %d runs with invariant failures; %.0f s"
              % (len(pairs), len(pairs) * args.runs, failed_runs, time.monotonic() - begun))
        for category, count in sorted(totals.items(), key=lambda x: -x[1]):
            print("  %5d  %s" % (count, category))
        print("what the commands that did not succeed said (times, kind, outcome, last line):")
        for (kind, outcome, text), count in sorted(messages.items(), key=lambda x: -x[1]):
            print("  %5d  %-11s %-9s %s" % (count, kind, outcome, text))
        if all_failures:
            print("invariant failures:")
            for line in all_failures:
                print("  " + line)
        return 1 if all_failures else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
