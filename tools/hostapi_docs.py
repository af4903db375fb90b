#!/usr/bin/env python3
"""Writes the author's reference of the host operations (docs/host-api.md) from the rows of
hostapi/operations.def, the member declarations of hostapi/kit_methods.inc and the host's
permission list, plugin/permission_names.inc.

    hostapi_docs.py SOURCE_DIR [--out FILE] [--check FILE]

--out writes the page (default: standard output); --check fails when FILE differs from it.
"""

import argparse
import re
import sys
from pathlib import Path

WORDS = {
    "I32": "i32", "I64": "i64", "Bool": "bool", "F64": "f64", "Text": "text",
    "Bytes": "bytes", "Callback": "callback", "RefI32": "&i32", "RefI64": "&i64",
    "RefText": "&text", "RefBytes": "&bytes", "RefI64Array": "&i64[]",
}
RESULTS = {
    "None": "none (`void`)", "Text": "text (`std::string`)", "I32": "i32 (`std::int32_t`)",
    "I64": "i64 (`std::int64_t`)", "Bool": "bool",
}
KINDS_TABLE = """\
| Word | What the host receives | What the caller passes |
|---|---|---|
| i32 | a 32-bit integer | `std::int32_t`; a floating value does not compile |
| i64 | a 64-bit integer, two stack words, low half first | `std::int64_t`; a floating value does not compile |
| bool | 1 or 0 | `bool`; a text, a pointer or a floating value does not compile |
| f64 | a double, two stack words | `double` |
| text | the address of the caller's own GBK text, never null | `const char*`, `std::string`, `HostText` |
| bytes | address and count; no bytes go as a null address and 0 | `BytesArg`: `std::span<const std::uint8_t>`, `std::string`, `std::vector<std::uint8_t>`, `HostBytes` |
| callback | the address of a function of the plug-in's, 0 for none | a function pointer or `nullptr` |
| &i32, &i64 | the address of the caller's variable | `std::int32_t*`, `std::int64_t*` |
| &text | the address of a text variable; a text the host stores is the caller's | `HostText*` |
| &bytes | the address of a byte-array variable (dimension 1, count, bytes) | `HostBytes*` |
| &i64[] | the address of an array variable (dimension 1, count, 8-byte elements) | `HostI64Array*` |
| &Name, &Name[] | the address of a variable holding a record (or records) laid out by the host | `HostRecord<record::Name>*`, `HostRecordArray<record::Name>*` |
"""


def split_top(text):
    """Splits at the commas outside <>, () and quotes."""
    parts, depth, quoted, cur = [], 0, False, ""
    for ch in text:
        if ch == '"':
            quoted = not quoted
        elif not quoted and ch in "<(":
            depth += 1
        elif not quoted and ch in ">)":
            depth -= 1
        if ch == "," and depth == 0 and not quoted:
            parts.append(cur.strip())
            cur = ""
        else:
            cur += ch
    if cur.strip():
        parts.append(cur.strip())
    return parts


def read_rows(def_text):
    """The families and the rows of operations.def, in order."""
    families, rows, roles = [], [], None
    lines = iter(def_text.splitlines())
    for line in lines:
        if line.startswith("// roles:"):
            roles = [r.strip() for r in line[len("// roles:"):].split(",")]
            continue
        m = re.match(r"KESTRAVE_(FAMILY|HOST_OP|KIT_OP|OWN_OP)\((.*)", line)
        if not m:
            continue
        body = m.group(2)
        while body.count("(") + 1 > body.count(")"):
            body += " " + next(lines).strip()
        args = split_top(body[: body.rindex(")")])
        if m.group(1) == "FAMILY":
            families.append((args[0], args[1].strip('"')))
            continue
        row = {"macro": m.group(1), "family": args[0], "method": args[1],
               "name": args[2].strip('"'), "result": args[3] if len(args) > 3 else "None",
               "kinds": args[4:], "roles": roles or []}
        rows.append(row)
        roles = None
    return families, rows


def generic(kind):
    """A kind's template name and its template arguments."""
    m = re.match(r"(\w+)<(.*)>$", kind)
    return (m.group(1), split_top(m.group(2))) if m else (kind, [])


NOTES = {
    "RefI64FromText": ("&i64", "each &i64 is set to 0 (also when the operation is missing), then "
                       "to the decimal number in the text the host stores into a text variable "
                       "of the wrapper's; the host receives &text"),
    "RefBytesFromEmpty": ("&bytes", "the host never sees the caller's byte array: it receives a "
                          "fresh empty one of the wrapper's, whose content the caller's variable "
                          "then gets; the variable ends up empty when the operation is missing"),
}


def describe(kind):
    """A kind's catalogue word with what the wrapper substitutes, whether it is optional, and a
    note on what the wrapper does beyond passing it."""
    name, targs = generic(kind)
    if name == "At":
        return describe(targs[1])
    if name in WORDS:
        return WORDS[name], False, None
    if name in NOTES:
        return NOTES[name][0], False, NOTES[name][1]
    if name == "RefRecord":
        return "&" + targs[0], False, None
    if name == "RefRecordArray":
        return "&" + targs[0] + "[]", False, None
    if name == "Opt":
        return describe(targs[0])[0], True, None
    if name == "OptOr":
        return f"{describe(targs[0])[0]}, left out: {targs[1]}", True, None
    if name == "OptTextOr":
        return f"text, left out: {targs[0]}", True, None
    if name == "I32NonNegative":
        return "i32, a negative value goes as 0", False, None
    if name == "OptI32Within":
        lo, hi, fallback = targs
        return f"i32, left out or outside {lo}..{hi}: {fallback}", True, None
    if name == "OptI32PositiveOr":
        return f"i32, left out or 0 or less: {targs[0]}", True, None
    raise ValueError("unknown kind " + kind)


def caller_order(kinds):
    """The host positions of the kinds in the order the caller gives them."""
    placed = []
    for host_index, kind in enumerate(kinds):
        name, targs = generic(kind)
        placed.append((int(targs[0]) if name == "At" else host_index, host_index))
    return [host_index for _, host_index in sorted(placed)]


def word_list(row, order, plain):
    """The row's words at the host positions `order`, with their roles; `plain` drops what the
    wrapper substitutes."""
    cells = []
    for i in order:
        word, optional, _ = describe(row["kinds"][i])
        if plain:
            word = word.split(",")[0]
        role = row["roles"][i] if i < len(row["roles"]) else None
        text = f"{role}: {word}" if role else word
        cells.append(f"[{text}]" if optional else text)
    return ", ".join(cells)


def host_words(row):
    return word_list(row, range(len(row["kinds"])), True) or "the key alone"


def notes(row, order):
    found = []
    for kind in row["kinds"]:
        note = describe(kind)[2]
        if note and note not in found:
            found.append(note)
    if order != list(range(len(order))):
        position = {host: caller + 1 for caller, host in enumerate(order)}
        found.append("the host receives the caller's arguments in the order " +
                     ", ".join(str(position[h]) for h in range(len(order))))
    return "".join("; " + n for n in found)


def declarations(kit_text):
    """Member declarations of kit_methods.inc by method name, on one line each."""
    text = "\n".join(line for line in kit_text.splitlines() if not line.startswith("//"))
    found = {}
    for decl in text.split(";"):
        decl = " ".join(decl.split())
        m = re.search(r"(\w+)\(", decl)
        if m:
            found[m.group(1)] = decl
    return found


def row_line(row, kit):
    method, name = f"`{row['method']}`", row["name"]
    if row["macro"] == "OWN_OP":
        decl = kit.get(row["method"], "")
        return f"| {method} | {name} | `{decl}`; the plug-in's own, calls no host operation | |"
    if row["macro"] == "KIT_OP":
        decl = kit.get(row["method"])
        what = f"`{decl}`; " if decl else ""
        return (f"| {method} | {name} | {what}the host receives {host_words(row)} "
                f"| the member's; the host returns {RESULTS[row['result']]} |")
    order = caller_order(row["kinds"])
    args = (word_list(row, order, False) or "none") + notes(row, order)
    return f"| {method} | {name} | {args} | {RESULTS[row['result']]} |"


def page(families, rows, kit, permissions):
    out = [
        "# Host API reference",
        "",
        "Every operation of `HostApi` (`hostapi/host_api.h`), grouped by family. This page is",
        "generated from `hostapi/operations.def` by `tools/hostapi_docs.py`; edit the rows, not",
        "the page.",
        "",
        "Each method looks its API name up in the host's API table at every call and calls it with",
        "the plug-in key followed by the arguments below. When the table has no such operation the",
        "method makes no call and returns the empty text, 0, false or nothing, leaving the",
        "caller's variables as they were (except where a row says otherwise).",
        "",
        "An argument in brackets is optional: leave it out at the end, or in between with",
        "`kestrave::omit` (or `std::nullopt`, or an empty `std::optional`), e.g.",
        "`api.CreateGroupChat(robot, &friends, kestrave::omit, &group)`. A",
        "left-out argument reaches the host as 0, the empty text, a null byte run, or for a",
        "by-reference argument the address of a zeroed variable of the wrapper's, whose content",
        "is released after the call; a `nullptr` variable counts as left out. Where a row names",
        "another value, the host receives that value instead. The kit's own members (uploads,",
        "builders) take their optional arguments as `OptArg<T>` the same way: a value, or",
        "`kestrave::omit` (or `std::nullopt`, or an empty `std::optional`) wherever it stands,",
        "which gives 0, false or the empty text (\"修改资料\" does not send a left-out field).",
        "",
        "What the host stores into a by-reference variable belongs to the caller's variable and",
        "is released to the process heap when that variable is destroyed or reset. The owned",
        "types are in `hostapi/host_memory.h`, the record kinds in `hostapi/host_records.h`.",
        "In the host simulator a scenario's `\"stores\"` say what the host stores into these",
        "variables; the guide has a worked example:",
        "[By-reference results](plugin-authors.md#by-reference-results).",
        "",
        KINDS_TABLE,
        "## Families",
        "",
    ]
    families = families + [("Permissions", "Permissions")]
    counts = {fid: sum(r["family"] == fid for r in rows) for fid, _ in families}
    counts["Permissions"] = len(permissions)
    for fid, title in families:
        anchor = re.sub(r"[^a-z0-9 -]", "", title.lower()).replace(" ", "-")
        out.append(f"- [{title}](#{anchor}) ({counts[fid]})")
    for fid, title in families[:-1]:
        out += ["", f"## {title}", "",
                "| Method | API name | Arguments after the key | Result |", "|---|---|---|---|"]
        out += [row_line(r, kit) for r in rows if r["family"] == fid]
    out += permission_section(rows, permissions)
    return "\n".join(out) + "\n"


def read_permissions(inc_text):
    """The API names of the host's permission list, index 1 first."""
    return re.findall(r'^"([^"]+)",', inc_text, re.M)


def permission_section(rows, permissions):
    methods = {r["name"]: r["method"] for r in rows if r["macro"] != "OWN_OP"}
    out = ["", "## Permissions", "",
           "A plug-in asks the host for the operations it calls in its registration",
           "(`PluginInfo`, `plugin/plugin_info.h`), by the constants of `plugin/permissions.h`:",
           "one per operation, named as its method, standing for the operation's index in the",
           "host's permission list, which is what the registration text is written from:",
           "",
           "    info.RequestPermissions({kestrave::permission::SendFriendMessage,",
           "                             kestrave::permission::SendGroupMessage}, \"回复消息\");",
           "",
           "`kestrave::permission::Named(\"API name\")` gives the same by API name, checked when",
           "the plug-in is compiled. An operation that is not in the list (they follow the",
           "table) cannot be requested: its constant does not compile as a permission. Plain",
           "indexes (`RequestPermission(2, ...)`) still work.",
           "",
           "| Index | API name | Constant |", "|---|---|---|"]
    for index, name in enumerate(permissions, 1):
        constant = (f"`permission::{methods[name]}`" if name in methods
                    else f"`permission::Named(\"{name}\")` (no wrapper)")
        out.append(f"| {index} | {name} | {constant} |")
    listed = set(permissions)
    unlisted = [r for r in rows if r["macro"] != "OWN_OP" and r["name"] not in listed]
    out += ["", "Not in the permission list: " +
            ", ".join(f"`{r['method']}` ({r['name']})" for r in unlisted) + "."]
    return out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("source_dir", type=Path)
    parser.add_argument("--out", type=Path)
    parser.add_argument("--check", type=Path)
    a = parser.parse_args()
    hostapi = a.source_dir / "hostapi"
    families, rows = read_rows((hostapi / "operations.def").read_text(encoding="utf-8"))
    unknown = {r["family"] for r in rows} - {fid for fid, _ in families}
    if unknown:
        sys.exit(f"rows of families without a title: {sorted(unknown)}")
    kit = declarations((hostapi / "kit_methods.inc").read_text(encoding="utf-8"))
    permissions = read_permissions(
        (a.source_dir / "plugin" / "permission_names.inc").read_text(encoding="utf-8"))
    text = page(families, rows, kit, permissions)
    if a.check:
        if a.check.read_text(encoding="utf-8") != text:
            sys.exit(f"{a.check} is not what the rows give; regenerate it with\n"
                     f"  python3 tools/hostapi_docs.py . --out {a.check}")
        return
    if a.out:
        a.out.parent.mkdir(parents=True, exist_ok=True)
        a.out.write_text(text, encoding="utf-8")
    else:
        sys.stdout.write(text)


if __name__ == "__main__":
    main()
