#!/usr/bin/env python3
"""Compiles each case of cases.txt inside prelude.h and checks that it fails with the expected
first error, or compiles without a warning.

    run_cases.py CASES WORK_DIR -- COMPILER FLAGS...
"""

import concurrent.futures
import os
import subprocess
import sys
from pathlib import Path


def read_cases(path):
    cases = []
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        if not line.strip() or line.startswith("#"):
            continue
        expect, _, statement = line.partition(" | ")
        if expect == "compiles":
            cases.append((number, None, statement))
        elif expect.startswith("fails: "):
            cases.append((number, expect[len("fails: "):], statement))
        else:
            sys.exit(f"{path}:{number}: neither 'compiles' nor 'fails: MESSAGE'")
    return cases


def first_error(output):
    """The message of the first error, without the compiler's words for a static_assert."""
    for line in output.splitlines():
        if "error:" in line:
            message = line[line.index("error:") + len("error:"):].strip()
            return message.removeprefix("static assertion failed: ")
    return ""


def run(case, prelude, work, command):
    number, message, statement = case
    source = work / f"case{number}.inc"
    source.write_text(statement + "\n", encoding="utf-8")
    result = subprocess.run(
        command + ["-fsyntax-only", "-x", "c++", f'-DKESTRAVE_CASE="{source}"', str(prelude)],
        capture_output=True, text=True, encoding="utf-8", errors="replace",
        env={**os.environ, "LC_ALL": "C"})  # plain quotes in the messages
    output = result.stdout + result.stderr
    if message is None:
        if result.returncode != 0 or output.strip():
            return f"line {number}: {statement}\n  must compile cleanly, got:\n{output}"
        return None
    if result.returncode == 0:
        return f"line {number}: {statement}\n  compiled, but must fail with: {message}"
    error = first_error(output)
    if not error.startswith(message):
        return (f"line {number}: {statement}\n  first error: {error}\n"
                f"  expected it to begin with: {message}")
    return None


def main():
    separator = sys.argv.index("--")
    cases_file, work = Path(sys.argv[1]), Path(sys.argv[2])
    command = sys.argv[separator + 1:]
    work.mkdir(parents=True, exist_ok=True)
    prelude = cases_file.parent / "prelude.h"
    cases = read_cases(cases_file)
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        failures = [f for f in pool.map(lambda c: run(c, prelude, work, command), cases) if f]
    for failure in failures:
        print(failure)
    print(f"{len(cases) - len(failures)} of {len(cases)} compile cases as expected")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
