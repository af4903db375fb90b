#!/usr/bin/env python3
"""Turns the benchmark's JSON output into Markdown tables with the ratios to the peers.

Reads the JSON of Google Benchmark (--benchmark_format=json) or of the Windows harness
(--json); entries are named operation/library/document: ParseW, ParseA, ToJsonW, ToJsonA and
GetTextA for ours, Parse, Write and Path for the peers, Heap for all. Throughput is MB/s (10^6 bytes) of the UTF-8
document, GetTextA is ns per call, Heap is KB (10^3 bytes) held by the parsed document.
The targets are set against RapidJSON's UTF-16 DOM, which reads and writes what ParseW and
ToJsonW do; the other peers' ratios are shown beside it.
"""
import json
import sys

LIBS = [
    ("ours", "ours"),
    ("rapidjson", "RapidJSON"),
    ("rapidjson.u16", "RapidJSON UTF-16"),
    ("nlohmann", "nlohmann"),
    ("nlohmann.ordered", "nlohmann ordered"),
    ("cjson", "cJSON"),
    ("simdjson", "simdjson"),
]
# (row and our operation, the peers' operation, unit)
ROWS = [
    ("ParseW", "Parse", "MB/s"),
    ("ParseA", "Parse", "MB/s"),
    ("ToJsonW", "Write", "MB/s"),
    ("ToJsonA", "Write", "MB/s"),
    ("GetTextA", "Path", "ns"),
    ("Heap", "Heap", "KB"),
]
DOCS = ["twitter", "citm_catalog", "canada", "members"]
# Our operations without a peer, on generated documents: (operation, document, what it does).
OWN = [
    ("MergeJsonA", "nested", "a text of 1,000 nested objects into a tree of its shape"),
    ("MergeJsonA", "wide", "a text of 10,000 members replacing every member"),
    ("SortA", "few_keys", "10,000 items by a member with five values"),
    ("SortMembersA", "wide", "10,000 keys, descending"),
    ("DeepWalk", "deep", "a member set on each of 10,000 levels through handles"),
]


def load(path):
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    values, sizes = {}, {}
    # With repetitions, the medians stand for their runs.
    medians = any(b.get("aggregate_name") == "median" for b in data["benchmarks"])
    for b in data["benchmarks"]:
        if b.get("error_occurred"):
            continue
        if medians and b.get("run_type") == "iteration":
            continue
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        op, lib, doc = b.get("run_name", b["name"]).split("/")[:3]
        if "doc_bytes" in b:
            sizes[doc] = b["doc_bytes"]
        if "heap_bytes" in b:
            values[(op, lib, doc)] = b["heap_bytes"] / 1e3
        elif "bytes_per_second" in b:
            values[(op, lib, doc)] = b["bytes_per_second"] / 1e6
        else:
            values[(op, lib, doc)] = to_ns(b["real_time"], b.get("time_unit", "ns"))
    return data.get("context", {}), values, sizes


def to_ns(t, unit):
    return t * {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[unit]


def fmt(v):
    if v is None:
        return "–"
    return f"{v:,.0f}" if v >= 100 else f"{v:.1f}" if v >= 10 else f"{v:.2f}"


def ratio(a, b, invert=False):
    """a relative to b; for times (invert) b / a, so that above 1 always means ours is better
    for speed. Heap ratios are plain: ours / peer, below 1 is smaller."""
    if a is None or b is None or a == 0 or b == 0:
        return None
    return b / a if invert else a / b


# Targets: (row, peer, bound); speed ratios must reach the bound, heap ratios stay within it.
TARGETS = {
    "ParseW": [("rapidjson.u16", 1.2, "≥ 1.2 × RapidJSON UTF-16"),
               ("nlohmann.ordered", 5.0, "≥ 5 × ordered")],
    "ToJsonW": [("rapidjson.u16", 1.2, "≥ 1.2 × RapidJSON UTF-16")],
    "Heap": [("rapidjson.u16", 1.2, "≤ 1.2 × RapidJSON UTF-16")],
}


def met(row, r, bound):
    return r <= bound if row == "Heap" else r >= bound


def target(row, doc_values):
    """The speed and memory targets of a row, as text, with whether they are met."""
    out = []
    for peer, bound, text in TARGETS.get(row, []):
        r = ratio(doc_values.get("ours"), doc_values.get(peer))
        if r is not None:
            out.append(f"{r:.2f} {'ok' if met(row, r, bound) else 'MISSED'} ({text})")
    return "; ".join(out) or "–"


def row_values(values, row, peer_op, doc):
    """Our figure of the row and the peers' of the matching operation; the A rows compare with
    RapidJSON only (the other peers stand in the W row above)."""
    peers = [lib for lib, _ in LIBS[1:]]
    if row in ("ParseA", "ToJsonA"):
        peers = ["rapidjson"]
    v = {lib: values.get((peer_op, lib, doc)) for lib in peers}
    v["ours"] = values.get((row, "ours", doc))
    return v


def table(values, doc, size, out):
    libs = [(lib, name) for lib, name in LIBS
            if lib == "ours" or any(k[1] == lib and k[2] == doc for k in values)]
    out.append(f"\n#### {doc} ({size:,.0f} bytes of UTF-8)\n" if size else f"\n#### {doc}\n")
    out.append("| Operation | unit | " + " | ".join(name for _, name in libs) +
               " | ours / RapidJSON UTF-16 | ours / RapidJSON | target |")
    out.append("|---|---|" + "---:|" * len(libs) + "---:|---:|---|")
    for row, peer_op, unit in ROWS:
        v = row_values(values, row, peer_op, doc)
        if all(x is None for x in v.values()):
            continue
        cells = [fmt(v.get(lib)) if lib in v and (lib == "ours" or len(v) > 2) else ""
                 for lib, _ in libs]
        r16, r8 = (fmt(ratio(v.get("ours"), v.get(peer), invert=(unit == "ns")))
                   for peer in ("rapidjson.u16", "rapidjson"))
        out.append(f"| {row} | {unit} | " + " | ".join(cells) +
                   f" | {r16} | {r8} | {target(row, v)} |")


# Columns of the summary: (heading, our operation, peer, peer's operation, bound or None).
# Bounds mark the targets; a heap bound is an upper one.
SUMMARY = [
    ("ParseW / RapidJSON UTF-16", "ParseW", "rapidjson.u16", "Parse", 1.2),
    ("ParseW / RapidJSON", "ParseW", "rapidjson", "Parse", None),
    ("ParseW / ordered", "ParseW", "nlohmann.ordered", "Parse", 5.0),
    ("ParseW / simdjson", "ParseW", "simdjson", "Parse", None),
    ("ParseA / RapidJSON", "ParseA", "rapidjson", "Parse", None),
    ("ToJsonW / RapidJSON UTF-16", "ToJsonW", "rapidjson.u16", "Write", 1.2),
    ("ToJsonW / RapidJSON", "ToJsonW", "rapidjson", "Write", None),
    ("ToJsonA / RapidJSON", "ToJsonA", "rapidjson", "Write", None),
    ("GetTextA RapidJSON time / ours", "GetTextA", "rapidjson", "Path", None),
    ("Heap / RapidJSON UTF-16", "Heap", "rapidjson.u16", "Heap", 1.2),
]


def summary(values, docs, out):
    """One line per document with the ratios the targets are about; columns of peers that did
    not run are left out."""
    columns = [c for c in SUMMARY if any(k[1] == c[2] and k[0] == c[3] for k in values)]
    out.append("\n| Document | " + " | ".join(c[0] for c in columns) + " |")
    out.append("|---|" + "---:|" * len(columns))
    for doc in docs:
        text = []
        for _, op, peer, peer_op, bound in columns:
            r = ratio(values.get((op, "ours", doc)), values.get((peer_op, peer, doc)),
                      invert=(op == "GetTextA"))
            if r is None:
                text.append("–")
            else:
                text.append(f"{r:.2f}" + ("" if bound is None or met(op, r, bound)
                                          else " **missed**"))
        out.append(f"| {doc} | " + " | ".join(text) + " |")


def own_table(values, out):
    rows = [(op, doc, what, values.get((op, "ours", doc))) for op, doc, what in OWN]
    rows = [r for r in rows if r[3] is not None]
    if not rows:
        return
    out.append("\n#### Operations without a peer\n")
    out.append("| Operation | document | what | µs per call |")
    out.append("|---|---|---|---:|")
    for op, doc, what, ns in rows:
        out.append(f"| {op} | {doc} | {what} | {fmt(ns / 1e3)} |")


def main(argv):
    if len(argv) != 2:
        sys.exit("usage: report.py RESULTS.json")
    context, values, sizes = load(argv[1])
    out = []
    if "host_name" in context:
        out.append(f"Run on {context.get('num_cpus')} CPUs at {context.get('mhz_per_cpu')} MHz, "
                   f"{context.get('date', '')}.")
    docs = [d for d in DOCS if any(k[2] == d for k in values)]
    summary(values, docs, out)
    for doc in docs:
        table(values, doc, sizes.get(doc), out)
    own_table(values, out)
    print("\n".join(out))


if __name__ == "__main__":
    main(sys.argv)
