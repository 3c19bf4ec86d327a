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

A row whose catch depends on the Qt that the tree builds against names those versions with
`qt: >=6.8` (or <, <=, >, == and a version): built against another Qt, its survival is expected and
counts as such, not as a survivor to explain. The Qt is the one the scratch build's CMake found.

A row with `platform: windows` changes code that only the Windows build compiles: --windows runs those
rows alone, each built by the cross build (scripts/build-windows.sh, beside the copy) and tested under
wine; without it they are left out. A row with `latent:` is a real fault that no test can show where
the tests run (wine does not do what Windows does there), and says why: its survival is expected too.

Usage: scripts/mutants.py [--scratch DIR] [--only TEXT] [--timeout SECONDS] [--jobs N] [--no-e2e] [--windows] [--list]
  --only TEXT  runs only the mutants whose file or bug contains TEXT (several --only: any of them)
"""

import argparse
import operator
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
    qt: str = ""  # the Qt versions whose tests catch it, as `>=6.8`; empty: every Qt's
    windows: bool = False  # built by the Windows cross build and tested under wine
    latent: str = ""  # why no test where the tests run can show the fault


KEYS = ("file", "from", "to", "bug", "equivalent", "qt", "platform", "latent")
QT_COMPARISONS = {">=": operator.ge, "<=": operator.le, "==": operator.eq, ">": operator.gt, "<": operator.lt}


def parse_qt_condition(text):
    """`>=6.8` as (operator, (6, 8)); None when the text is no such condition."""
    match = re.fullmatch(r"\s*(>=|<=|==|>|<)\s*(\d+(?:\.\d+)*)\s*", text)
    if not match:
        return None
    return QT_COMPARISONS[match.group(1)], tuple(int(part) for part in match.group(2).split("."))


def qt_matches(condition, version):
    """Whether the Qt `version` (a tuple of numbers) meets the row's condition; compared on as many
    parts as the condition gives, so that 6.8.2 meets `==6.8`."""
    compare, wanted = parse_qt_condition(condition)
    return compare(tuple(version[:len(wanted)]), wanted)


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
        if "qt" in block and ("bug" not in block or parse_qt_condition(block["qt"]) is None):
            sys.exit(f"{path}:{start}: `qt:` needs a bug and a condition such as >=6.8")
        if block.get("platform", "windows") != "windows":
            sys.exit(f"{path}:{start}: the only other platform is `platform: windows`")
        if "latent" in block and "bug" not in block:
            sys.exit(f"{path}:{start}: `latent:` says why a bug cannot be seen, so it needs a bug")
        mutants.append(Mutant(start, block["file"], unescape(block["from"]), unescape(block["to"]),
                              block.get("bug", ""), block.get("equivalent", ""), block.get("qt", ""),
                              "platform" in block, block.get("latent", "")))

    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        if line.startswith("#"):
            continue
        if not line.strip():
            finish()
            block = {}
            continue
        key, sep, value = line.partition(": ")
        if not sep or key not in KEYS:
            sys.exit(f"{path}:{number}: expected '{'|'.join(KEYS)}: TEXT'")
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
    def __init__(self, folder, timeout, jobs, windows=False):
        self.folder = folder
        self.source = folder / "source"
        self.windows = windows
        # The cross build's two trees lie in build-windows/ beside the copy, as sync would remove them
        # from inside it; its tests are those of the windows tree.
        self.cross = folder / "build-windows"
        self.build = self.cross / "windows" if windows else folder / "build"
        self.timeout = timeout
        self.jobs = jobs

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
        # Through the copy's own mutants preset, which builds into self.build beside the copy, or
        # through its own cross build script.
        if self.windows:
            # The cross build may first have to build its Qt, which its script bounds itself.
            commands, limit = [["scripts/build-windows.sh", str(self.cross)]], None
            env = dict(os.environ, CMAKE_BUILD_PARALLEL_LEVEL=str(self.jobs))
        else:
            commands = [["cmake", "--preset", "mutants"],
                        ["cmake", "--build", "--preset", "mutants", "--parallel", str(self.jobs)]]
            limit, env = self.timeout * 4, None
        output = ""
        for command in commands:
            status, step = run(command, self.source, limit, env)
            output += step
            if status != 0:
                return False, output
        return True, output

    def test(self, select):
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        if self.windows:
            select = []  # the cross build's tests are the model's and the windows' alone
        command = ["ctest", "--output-on-failure", "--parallel", str(self.jobs),
                   "--timeout", str(self.timeout), *select]
        status, output = run(command, self.build, self.timeout * 3, env)
        return status, output

    def qt_version(self):
        """The version of the Qt that the build found, as a tuple of numbers, read from the package
        version file beside the Qt6Core_DIR of its cache; None when the build has no Qt."""
        cache = self.build / "CMakeCache.txt"
        found = re.search(r"^Qt6Core_DIR:PATH=(.*)$", cache.read_text(errors="replace"), re.M)
        if not found:
            return None
        folder = Path(found.group(1))
        # Qt 6.4 sets it in Qt6CoreConfigVersionImpl.cmake, which Qt6CoreConfigVersion.cmake includes.
        for config in sorted(folder.glob("Qt6CoreConfigVersion*.cmake")):
            version = re.search(r'set\(PACKAGE_VERSION "(\d+(?:\.\d+)*)"\)', config.read_text(errors="replace"))
            if version:
                return tuple(int(part) for part in version.group(1).split("."))
        sys.exit(f"no PACKAGE_VERSION in {folder}/Qt6CoreConfigVersion*.cmake")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--scratch", type=Path, default=ROOT / "build-mutants")
    parser.add_argument("--only", action="append", default=[])
    parser.add_argument("--timeout", type=int, default=120, help="seconds for one test (default 120)")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2,
                        help="parallel build and test jobs (default: every CPU)")
    parser.add_argument("--no-e2e", action="store_true", help="never run the end-to-end tests")
    parser.add_argument("--windows", action="store_true",
                        help="run the `platform: windows` rows alone, in the cross build under wine")
    parser.add_argument("--list", action="store_true", help="only check and list the table")
    args = parser.parse_args()

    mutants = read_table(TABLE)
    left_out = sum(1 for m in mutants if m.windows != args.windows)
    mutants = [m for m in mutants if m.windows == args.windows]
    if args.only:
        mutants = [m for m in mutants if any(word in m.file or word in m.bug for word in args.only)]

    stale = []
    for mutant in mutants:
        count = (ROOT / mutant.file).read_text(encoding="utf-8").count(mutant.old)
        if count != 1:
            stale.append((mutant, count))
    if args.list:
        for mutant in mutants:
            qt = f" (qt {mutant.qt})" if mutant.qt else ""
            print(f"{mutant.file}: {mutant.bug or 'equivalent: ' + mutant.equivalent}{qt}")
        for mutant, count in stale:
            print(f"STALE {TABLE.name}:{mutant.line} {mutant.file}: the text occurs {count} times")
        print(f"{len(mutants)} mutants, {len(stale)} stale")
        return 1 if stale else 0

    scratch = Scratch(args.scratch.resolve(), args.timeout, args.jobs, args.windows)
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
    qt = None if args.windows else scratch.qt_version()
    qt_text = ".".join(map(str, qt)) if qt else "none"
    print(f"Built against Qt {qt_text}", flush=True)

    results = {"caught": 0, "survived": 0, "expected": 0, "stale": 0, "unbuilt": 0}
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
            if status == 0 and not args.no_e2e and not args.windows:
                status, output = scratch.test(["-R", E2E, *E2E_AGAIN])
            # Another Qt's tests catch it: here its survival is what the row says.
            elsewhere = bool(mutant.qt) and (qt is None or not qt_matches(mutant.qt, qt))
            if status == 0 and mutant.latent:
                results["expected"] += 1
                print(f"{where}: survived, as the row expects ({mutant.latent}): {label}", flush=True)
            elif status == 0 and elsewhere:
                results["expected"] += 1
                print(f"{where}: survived as expected on Qt {qt_text} (caught on qt {mutant.qt}): {label}",
                      flush=True)
            elif status == 0:
                results["survived"] += 1
                survivors.append((mutant, label))
                print(f"{where}: SURVIVED: {label}", flush=True)
            else:
                results["caught"] += 1
                by = "time-out" if status is None else ", ".join(failed_tests(output)[:3]) or "a failing test"
                # What the tests said, for a catch that looks like chance rather than the fault.
                log = scratch.folder / "caught" / f"{TABLE.name}-{mutant.line}.log"
                log.parent.mkdir(exist_ok=True)
                log.write_text(output, encoding="utf-8")
                print(f"{where}: caught by {by} (their output: {log}): {label}", flush=True)
        finally:
            target.write_bytes(original)

    minutes = (time.monotonic() - started) / 60
    print(f"\n{len(mutants)} mutants in {minutes:.1f} min: {results['caught']} caught, "
          f"{results['survived']} survived, {results['expected']} survived as their row expects (a Qt "
          f"condition, or latent), {results['stale']} stale, {results['unbuilt']} do not build")
    if left_out:
        other = "the other platform's" if args.windows else "`platform: windows` (--windows runs them)"
        print(f"{left_out} rows left out: {other}")
    unexplained = [(m, label) for m, label in survivors if not m.equivalent]
    for mutant, label in survivors:
        print(f"  survived: {mutant.file} ({TABLE.name}:{mutant.line}): {label}")
    # Put the copy back as the tree is, so that the next run starts from a built, unchanged copy.
    scratch.build_tree()
    return 1 if unexplained or results["stale"] or results["unbuilt"] else 0


if __name__ == "__main__":
    sys.exit(main())
