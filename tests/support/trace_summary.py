"""Reads a trace file (the JSON document, or the timeline page holding it) with Python's own
JSON parser, checks the shape of every event, and prints a summary for the test to compare:
one line per complete or instant event, `THREAD: OUTER > INNER > NAME {ARGS}`, where the chain
is found by time alone (the stretches on the same thread that contain it), in time order."""
import json
import re
import sys


def reject(value):
    raise ValueError("not JSON: " + value)


def load(path):
    text = open(path, encoding="utf-8").read()
    if path.endswith(".html"):
        match = re.search(r"const TRACE = (.*?);\n", text, re.S)
        if not match:
            raise SystemExit("no trace in the page")
        text = match.group(1)
    return json.loads(text, parse_constant=reject)


def main(path):
    doc = load(path)
    events = doc["traceEvents"]
    names = {}
    for e in events:
        for key in ("ph", "pid", "tid"):
            assert key in e, (key, e)
        if e["ph"] == "M" and e["name"] == "thread_name":
            names[e["tid"]] = e["args"]["name"]
    stretches = [e for e in events if e["ph"] == "X"]
    instants = [e for e in events if e["ph"] == "i"]
    for e in stretches:
        assert isinstance(e["ts"], (int, float)) and isinstance(e["dur"], (int, float)), e
        assert e["dur"] >= 0 and isinstance(e["name"], str) and isinstance(e["cat"], str), e
        assert isinstance(e["args"], dict), e
    for e in instants:
        assert e["s"] == "t" and isinstance(e["ts"], (int, float)), e
    # Two stretches that start and end together: the one listed first is the outer one.
    order = {id(o): (o["ts"], -o["dur"], i) for i, o in enumerate(stretches)}
    lines = []
    for e in stretches + instants:
        end = e["ts"] + e.get("dur", 0)
        around = [o for o in stretches
                  if o is not e and o["tid"] == e["tid"] and o["ts"] <= e["ts"] and end <= o["ts"] + o["dur"]
                  and (e["ph"] == "i" or order[id(o)] < order[id(e)])]
        around.sort(key=lambda o: order[id(o)])
        chain = "".join(o["name"] + " > " for o in around)
        label = e["name"] if e["ph"] == "X" else "event " + e["name"]
        args = json.dumps(e["args"], sort_keys=True, ensure_ascii=False)
        lines.append((e["ts"], names.get(e["tid"], "?"), chain + label + " " + args))
    lines.sort(key=lambda l: l[0])
    for _, thread, text in lines:
        print(thread + ": " + text)


if __name__ == "__main__":
    main(sys.argv[1])
