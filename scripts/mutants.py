#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs the mutants of tests/mutants.txt against the test suite, for developers (each costs a build).

Each mutant is one exact text of one file and its replacement: a fault that a real edit could make.
The tree is copied once to a scratch folder (kept between runs, so every build is incremental), and
for each mutant the copy's file is changed, built, tested and put back. The fast suites (the model's
and the windows' tests) run first; only a mutant they miss runs the end-to-end tests too. A mutant is
caught when a test fails or times out, survived when none does, stale when its text no longer occurs
exactly once in the file, and unbuilt when the compiler refuses it (rewrite such a mutant).

Usage: scripts/mutants.py [--scratch DIR] [--only TEXT] [--timeout SECONDS] [--no-e2e] [--list]
  --only TEXT  runs only the mutants whose file or bug contains TEXT (several --only: any of them)
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import time
from dataclasses import dataclass
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
TABLE = ROOT / "tests" / "mutants.txt"
# Slow checks of the build and the install that no single-line change of the program's code alters.
NOT_RUN = "install_layout|distribution_build"
E2E = "editor_e2e"
# The end-to-end tests drive a real X session, where a machine under load can miss a deadline; a fault
# fails them every time, so a failure counts only when a second run fails too.
E2E_AGAIN = ["--repeat", "until-pass:2"]


@dataclass
class Mutant:
    line: int
    file: str
    old: str
    new: str
    bug: str = ""
    equivalent: str = ""


def unescape(text):
    return text.replace("<NL>", "\n")


def read_table(path):
    """Blocks of `key: value` lines separated by blank lines; `#` starts a comment line."""
    mutants, block, start = [], {}, 0

    def finish():
        if not block:
            return
        missing = [key for key in ("file", "from", "to") if key not in block]
        if missing or ("bug" not in block and "equivalent" not in block):
            sys.exit(f"{path}:{start}: a mutant needs file, from, to and bug or equivalent")
        mutants.append(Mutant(start, block["file"], unescape(block["from"]), unescape(block["to"]),
                              block.get("bug", ""), block.get("equivalent", "")))

    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        if line.startswith("#"):
            continue
        if not line.strip():
            finish()
            block = {}
            continue
        key, sep, value = line.partition(": ")
        if not sep or key not in ("file", "from", "to", "bug", "equivalent"):
            sys.exit(f"{path}:{number}: expected 'file|from|to|bug|equivalent: TEXT'")
        if not block:
            start = number
        block[key] = value
    finish()
    return mutants


def run(command, cwd, timeout, env=None):
    """The command's exit status and output; None as the status when it ran out of time."""
    try:
        done = subprocess.run(command, cwd=cwd, env=env, timeout=timeout, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, text=True, errors="replace")
        return done.returncode, done.stdout
    except subprocess.TimeoutExpired as expired:
        output = expired.stdout or b""
        return None, output.decode(errors="replace") if isinstance(output, bytes) else output


def failed_tests(output):
    """The names of what failed: GoogleTest cases, Qt Test functions with their row, else ctest's."""
    names = re.findall(r"^\[  FAILED  \] (\S+?)(?:,| \(|$)", output, re.M)
    names += re.findall(r"^FAIL!  : (\S+\(.*?\)|\S+)", output, re.M)
    if not names:
        names = re.findall(r"\d+ - (\S+) \((?:Failed|Timeout|SEGFAULT|Subprocess aborted|Exception)",
                           output)
    if not names:
        names = [line.strip() for line in output.splitlines() if re.search(r"\bFAILED?\b", line)][:1]
    seen = []
    for name in names:
        if name not in seen:
            seen.append(name)
    return seen


class Scratch:
    def __init__(self, folder, timeout):
        self.folder = folder
        self.source = folder / "source"
        self.build = folder / "build"
        self.timeout = timeout

    def sync(self):
        """Copies the tree's files (those git knows or would add) whose contents differ, and removes the
        rest, so that an unchanged file keeps its time and the build stays incremental."""
        listed = subprocess.run(["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                                cwd=ROOT, check=True, stdout=subprocess.PIPE).stdout.decode().split("\0")
        wanted = {name for name in listed if name and (ROOT / name).is_file()}
        for name in wanted:
            source, copy = ROOT / name, self.source / name
            if not copy.is_file() or copy.read_bytes() != source.read_bytes():
                copy.parent.mkdir(parents=True, exist_ok=True)
                shutil.copy2(source, copy)
        for copy in list(self.source.rglob("*")):
            if copy.is_file() and str(copy.relative_to(self.source)) not in wanted:
                copy.unlink()

    def build_tree(self):
        # Through the copy's own mutants preset, which builds into self.build beside the copy.
        output = ""
        for command in (["cmake", "--preset", "mutants"], ["cmake", "--build", "--preset", "mutants",
                                                            "--parallel", str(os.cpu_count() or 2)]):
            status, step = run(command, self.source, self.timeout * 4)
            output += step
            if status != 0:
                return False, output
        return True, output

    def test(self, select):
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        command = ["ctest", "--output-on-failure", "--parallel", str(os.cpu_count() or 2),
                   "--timeout", str(self.timeout), *select]
        status, output = run(command, self.build, self.timeout * 3, env)
        return status, output


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--scratch", type=Path, default=ROOT / "build-mutants")
    parser.add_argument("--only", action="append", default=[])
    parser.add_argument("--timeout", type=int, default=120, help="seconds for one test (default 120)")
    parser.add_argument("--no-e2e", action="store_true", help="never run the end-to-end tests")
    parser.add_argument("--list", action="store_true", help="only check and list the table")
    args = parser.parse_args()

    mutants = read_table(TABLE)
    if args.only:
        mutants = [m for m in mutants if any(word in m.file or word in m.bug for word in args.only)]

    stale = []
    for mutant in mutants:
        count = (ROOT / mutant.file).read_text(encoding="utf-8").count(mutant.old)
        if count != 1:
            stale.append((mutant, count))
    if args.list:
        for mutant in mutants:
            print(f"{mutant.file}: {mutant.bug or 'equivalent: ' + mutant.equivalent}")
        for mutant, count in stale:
            print(f"STALE {TABLE.name}:{mutant.line} {mutant.file}: the text occurs {count} times")
        print(f"{len(mutants)} mutants, {len(stale)} stale")
        return 1 if stale else 0

    scratch = Scratch(args.scratch.resolve(), args.timeout)
    print(f"Copying the tree to {scratch.source} and building it", flush=True)
    scratch.sync()
    built, output = scratch.build_tree()
    if not built:
        print(output[-4000:])
        sys.exit("the unchanged tree does not build")
    status, output = scratch.test(["-E", NOT_RUN, *E2E_AGAIN])
    if status != 0:
        print(output[-4000:])
        sys.exit("the unchanged tree fails its tests: " + ", ".join(failed_tests(output)))

    results = {"caught": 0, "survived": 0, "stale": 0, "unbuilt": 0}
    survivors = []
    started = time.monotonic()
    for number, mutant in enumerate(mutants, 1):
        where = f"[{number}/{len(mutants)}] {mutant.file} ({TABLE.name}:{mutant.line})"
        label = mutant.bug or "equivalent: " + mutant.equivalent
        if any(mutant is s for s, _ in stale):
            results["stale"] += 1
            count = next(c for s, c in stale if s is mutant)
            print(f"{where}: STALE, the text occurs {count} times: {label}", flush=True)
            continue
        target = scratch.source / mutant.file
        original = target.read_bytes()
        target.write_bytes(original.decode("utf-8").replace(mutant.old, mutant.new).encode("utf-8"))
        try:
            built, output = scratch.build_tree()
            if not built:
                results["unbuilt"] += 1
                print(f"{where}: DOES NOT BUILD: {label}", flush=True)
                continue
            status, output = scratch.test(["-E", f"{NOT_RUN}|{E2E}"])
            if status == 0 and not args.no_e2e:
                status, output = scratch.test(["-R", E2E, *E2E_AGAIN])
            if status == 0:
                results["survived"] += 1
                survivors.append((mutant, label))
                print(f"{where}: SURVIVED: {label}", flush=True)
            else:
                results["caught"] += 1
                by = "time-out" if status is None else ", ".join(failed_tests(output)[:3]) or "a failing test"
                print(f"{where}: caught by {by}: {label}", flush=True)
        finally:
            target.write_bytes(original)

    minutes = (time.monotonic() - started) / 60
    print(f"\n{len(mutants)} mutants in {minutes:.1f} min: {results['caught']} caught, "
          f"{results['survived']} survived, {results['stale']} stale, {results['unbuilt']} do not build")
    unexplained = [(m, label) for m, label in survivors if not m.equivalent]
    for mutant, label in survivors:
        print(f"  survived: {mutant.file} ({TABLE.name}:{mutant.line}): {label}")
    # Put the copy back as the tree is, so that the next run starts from a built, unchanged copy.
    scratch.build_tree()
    return 1 if unexplained or results["stale"] or results["unbuilt"] else 0


if __name__ == "__main__":
    sys.exit(main())
