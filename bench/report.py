#!/usr/bin/env python3
"""Turns the benchmark's JSON output into Markdown tables with the ratios to RapidJSON.

Reads the JSON of Google Benchmark (--benchmark_format=json) or of the Windows harness
(--json); entries are named operation/library/document: ParseW, ParseA, ToJsonW, ToJsonA and
GetTextA for ours, Parse, Write and Path for the peers, Heap for all. Throughput is MB/s (10^6 bytes) of the UTF-8
document, GetTextA is ns per call, Heap is KB (10^3 bytes) held by the parsed document.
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


def target(row, doc_values):
    """The speed and memory targets of a row, as text, with whether they are met."""
    ours, rj, rj16, ordered = (doc_values.get(k) for k in ("ours", "rapidjson", "rapidjson.u16",
                                                           "nlohmann.ordered"))
    checks = []
    if row == "ParseW":
        checks = [(ratio(ours, rj), 1.0, "≥ 1.0 × RapidJSON"),
                  (ratio(ours, ordered), 5.0, "≥ 5 × ordered")]
    elif row == "ToJsonW":
        checks = [(ratio(ours, rj), 1.0, "≥ 1.0 × RapidJSON")]
    elif row == "Heap":
        r = ratio(ours, rj16)
        return "–" if r is None else f"{r:.2f} × UTF-16 DOM {'ok' if r <= 1.2 else 'MISSED'} (≤ 1.2)"
    out = []
    for r, need, text in checks:
        if r is not None:
            out.append(f"{r:.2f} {'ok' if r >= need else 'MISSED'} ({text})")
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
               " | ours / RapidJSON | target |")
    out.append("|---|---|" + "---:|" * len(libs) + "---:|---|")
    for row, peer_op, unit in ROWS:
        v = row_values(values, row, peer_op, doc)
        if all(x is None for x in v.values()):
            continue
        cells = [fmt(v.get(lib)) if lib in v and (lib == "ours" or len(v) > 2) else ""
                 for lib, _ in libs]
        r = ratio(v.get("ours"), v.get("rapidjson"), invert=(unit == "ns"))
        out.append(f"| {row} | {unit} | " + " | ".join(cells) +
                   f" | {fmt(r) if r is not None else '–'} | {target(row, v)} |")


def summary(values, docs, out):
    """One line per document with the ratios the targets are about."""
    out.append("\n| Document | ParseW / RapidJSON | ParseW / ordered | ParseA / RapidJSON | "
               "ToJsonW / RapidJSON | ToJsonA / RapidJSON | GetTextA RapidJSON time / ours | "
               "Heap / RapidJSON UTF-16 |")
    out.append("|---|" + "---:|" * 7)
    for doc in docs:
        v = lambda op, lib: values.get((op, lib, doc))
        cells = [
            ratio(v("ParseW", "ours"), v("Parse", "rapidjson")),
            ratio(v("ParseW", "ours"), v("Parse", "nlohmann.ordered")),
            ratio(v("ParseA", "ours"), v("Parse", "rapidjson")),
            ratio(v("ToJsonW", "ours"), v("Write", "rapidjson")),
            ratio(v("ToJsonA", "ours"), v("Write", "rapidjson")),
            ratio(v("GetTextA", "ours"), v("Path", "rapidjson"), invert=True),
            ratio(v("Heap", "ours"), v("Heap", "rapidjson.u16")),
        ]
        marks = [1.0, 5.0, None, 1.0, None, None, -1.2]
        text = []
        for c, m in zip(cells, marks):
            if c is None:
                text.append("–")
            elif m is None:
                text.append(f"{c:.2f}")
            else:
                ok = c <= -m if m < 0 else c >= m
                text.append(f"{c:.2f}" + ("" if ok else " **missed**"))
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
