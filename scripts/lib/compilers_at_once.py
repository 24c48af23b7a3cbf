#!/usr/bin/env python3
"""Runs a command and samples, every few milliseconds, how many compilers run at once among
its descendants: rustc, and the C++ (or C) compiler proper (cc1plus, cc1; clang counted once
per invocation, not again for the -cc1 process it may start). Drivers, assemblers, linkers and
build scripts waiting for their compilers are not counted.

Usage: compilers_at_once.py [--max N] [--interval MS] -- COMMAND...
Prints the highest count seen, the samples at each count, and how long the command ran; exits
with the command's status, or 3 when it succeeded but more than N compilers ran at once.
"""
import argparse
import os
import subprocess
import sys
import time
from collections import Counter

COMPILERS = {"rustc", "cc1plus", "cc1"}


def processes():
    """pid -> (parent pid, command name) of every process that can be read now."""
    table = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", "rb") as f:
                stat = f.read().decode("utf-8", "replace")
        except OSError:
            continue
        # pid (comm) state ppid ...: comm may hold spaces and parentheses.
        open_paren, close_paren = stat.find("("), stat.rfind(")")
        comm = stat[open_paren + 1 : close_paren]
        fields = stat[close_paren + 2 :].split()
        table[int(entry)] = (int(fields[1]), comm)
    return table


def is_compiler(pid, table):
    parent, comm = table[pid]
    if comm in COMPILERS:
        return True
    if comm.startswith("clang"):
        return not table.get(parent, (0, ""))[1].startswith("clang")
    return False


def compilers_under(root, table):
    children = {}
    for pid, (parent, _) in table.items():
        children.setdefault(parent, []).append(pid)
    count, pending = 0, [root]
    while pending:
        pid = pending.pop()
        for child in children.get(pid, ()):
            if is_compiler(child, table):
                count += 1
            pending.append(child)
    return count


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--max", type=int)
    parser.add_argument("--interval", type=float, default=2.0)
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not command:
        parser.error("no command")
    start = time.monotonic()
    child = subprocess.Popen(command)
    seen = Counter()
    while child.poll() is None:
        seen[compilers_under(child.pid, processes())] += 1
        time.sleep(args.interval / 1000)
    elapsed = time.monotonic() - start
    highest = max(seen) if seen else 0
    spread = ", ".join(f"{n}: {seen[n]}" for n in sorted(seen))
    print(f"compilers at once: at most {highest} ({sum(seen.values())} samples in "
          f"{elapsed:.1f} s; samples by count: {spread})")
    if child.returncode != 0:
        return child.returncode
    if args.max is not None and highest > args.max:
        print(f"more than {args.max} compilers ran at once", file=sys.stderr)
        return 3
    return 0


if __name__ == "__main__":
    sys.exit(main())
