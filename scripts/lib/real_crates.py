#!/usr/bin/env python3
"""Helpers of scripts/real-crates.sh: manifest edits, dropping tests, reading cargo's output.

  manifest FILE [--drop-dev NAME]... [--drop-target KIND:NAME]... [--add-path NAME=DIR]...
           [--append TOML]...
      rewrites a packaged (normalised) Cargo.toml: an empty [workspace] table so that the copy
      is a workspace of its own, dev-dependency tables and [[bench]]/[[example]]/[[test]]
      targets removed, path dependencies and tables added
  drop-item FILE LINE
      removes the item that starts on the line equal (stripped) to LINE, with the attributes
      just above it, up to its closing brace
  drop-line FILE LINE
      removes the lines equal (stripped) to LINE, with the attributes just above them
  results LOG
      one line per test binary of a `cargo test` log: NAME passed failed ignored
  diagnostics JSON DIR
      the warnings and errors of the packages under DIR in cargo's JSON messages, one per
      line: LEVEL<TAB>CODE<TAB>FILE:LINE<TAB>MESSAGE<TAB>DEBUG, sorted, without repeats (the
      column is left out: the attributes inserted move it); DEBUG is `debug` when the message
      or one of its notes is about an implementation of `Debug` (a parameter without one, or
      whose implementation needs bounds the function lacks), `-` otherwise
  rendered JSON DIR
      the same diagnostics as the compiler printed them
"""
import json
import os
import re
import sys


def fail(message):
    print(f"real_crates.py: {message}", file=sys.stderr)
    sys.exit(2)


def tables(text):
    """The manifest cut at its table headers: [(header or None, lines)]."""
    out = [(None, [])]
    for line in text.splitlines(keepends=True):
        if re.match(r"^\s*\[", line):
            out.append((line.strip(), [line]))
        else:
            out[-1][1].append(line)
    return out


def target_name(lines):
    for line in lines:
        m = re.match(r'^\s*name\s*=\s*"([^"]*)"', line)
        if m:
            return m.group(1)
    return None


def manifest(args):
    path, rest = args[0], args[1:]
    drop_dev, drop_target, add, append = set(), set(), [], []
    while rest:
        flag, value, rest = rest[0], rest[1], rest[2:]
        if flag == "--drop-dev":
            drop_dev.add(value)
        elif flag == "--drop-target":
            drop_target.add(value)
        elif flag == "--add-path":
            add.append(value.split("=", 1))
        elif flag == "--append":
            append.append(value)
        else:
            fail(f"unknown flag {flag}")
    with open(path, encoding="utf-8") as f:
        parts = tables(f.read())
    kept, found = [], set()
    for header, lines in parts:
        if header:
            m = re.match(r"^\[dev-dependencies\.([^\]]+)\]$", header)
            if m and m.group(1).strip('"') in drop_dev:
                found.add(m.group(1).strip('"'))
                continue
            m = re.match(r"^\[\[(bench|example|test)\]\]$", header)
            if m and f"{m.group(1)}:{target_name(lines)}" in drop_target:
                found.add(f"{m.group(1)}:{target_name(lines)}")
                continue
            if header == "[workspace]":
                continue
        kept.append("".join(lines))
    missing = (drop_dev | {t for t in drop_target if t.split(":")[0] != "test"}) - found
    if missing:
        fail(f"{path}: nothing to drop for {', '.join(sorted(missing))}")
    text = "".join(kept).rstrip("\n") + "\n\n[workspace]\n"
    for name, directory in add:
        text += f'\n[dependencies.{name}]\npath = "{directory}"\n'
    for table in append:
        text += "\n" + table.strip("\n") + "\n"
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def drop_item(args):
    path, first = args
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines(keepends=True)
    starts = [i for i, line in enumerate(lines) if line.strip() == first]
    if len(starts) != 1:
        fail(f"{path}: {len(starts)} lines are `{first}`")
    begin = starts[0]
    while begin > 0 and lines[begin - 1].strip().startswith("#["):
        begin -= 1
    depth, end, opened = 0, starts[0], False
    while end < len(lines):
        for c in lines[end]:
            if c == "{":
                depth, opened = depth + 1, True
            elif c == "}":
                depth -= 1
        end += 1
        if opened and depth == 0:
            break
    if not opened or depth != 0:
        fail(f"{path}: no end found for `{first}`")
    del lines[begin:end]
    with open(path, "w", encoding="utf-8") as f:
        f.write("".join(lines))


def drop_line(args):
    path, text = args
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines(keepends=True)
    kept = []
    for line in lines:
        if line.strip() != text:
            kept.append(line)
            continue
        while kept and kept[-1].strip().startswith("#["):
            kept.pop()
    if len(kept) == len(lines):
        fail(f"{path}: no line `{text}`")
    with open(path, "w", encoding="utf-8") as f:
        f.write("".join(kept))


RUNNING = re.compile(r"^\s*Running (?:unittests )?(\S+)")
DOCTESTS = re.compile(r"^\s*Doc-tests (\S+)")
RESULT = re.compile(r"^test result: \w+\. (\d+) passed; (\d+) failed; (\d+) ignored")


def results(args):
    name = None
    with open(args[0], encoding="utf-8", errors="replace") as f:
        for line in f:
            m = RUNNING.match(line)
            if m:
                name = m.group(1)
                continue
            m = DOCTESTS.match(line)
            if m:
                name = "doctests:" + m.group(1)
                continue
            m = RESULT.match(line)
            if m and name:
                print(name, *m.groups())
                name = None


def messages(path, directory):
    directory = os.path.realpath(directory)
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            try:
                m = json.loads(line)
            except ValueError:
                continue
            if m.get("reason") != "compiler-message":
                continue
            target = m.get("manifest_path") or ""
            if not os.path.realpath(target).startswith(directory + os.sep):
                continue
            yield m["message"]


def diagnostics(args):
    seen = set()
    for msg in messages(*args):
        if msg.get("level") not in ("warning", "error"):
            continue
        text = msg["message"]
        if re.match(r"^(\d+ warnings?|aborting due to|could not compile)", text):
            continue
        span = next((s for s in msg.get("spans", []) if s.get("is_primary")), None)
        where = f"{span['file_name']}:{span['line_start']}" if span else "-"
        code = (msg.get("code") or {}).get("code") or "-"
        notes = [text] + [c.get("message", "") for c in msg.get("children", [])]
        debug = "debug" if any(re.search(r"\bDebug`|`debug`", n) for n in notes) else "-"
        seen.add(f"{msg['level']}\t{code}\t{where}\t{text}\t{debug}")
    for line in sorted(seen):
        print(line)


def rendered(args):
    seen = []
    for msg in messages(*args):
        text = msg.get("rendered") or ""
        if msg.get("level") in ("warning", "error") and text not in seen:
            seen.append(text)
    sys.stdout.write("".join(seen))


COMMANDS = {
    "manifest": manifest,
    "drop-item": drop_item,
    "drop-line": drop_line,
    "results": results,
    "diagnostics": diagnostics,
    "rendered": rendered,
}

if __name__ == "__main__":
    if len(sys.argv) < 2 or sys.argv[1] not in COMMANDS:
        fail("usage: real_crates.py " + "|".join(COMMANDS) + " ARGS...")
    COMMANDS[sys.argv[1]](sys.argv[2:])
