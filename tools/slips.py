#!/usr/bin/env python3
"""Makes small realistic slips in src/, one at a time, and reports the ones
the quick tests do not catch.

Each slip in tools/slips.txt is a block (lines starting ## are comments):

    # what the slip is
    @ src/file.cpp
    - text to find (must occur exactly once; \\n stands for a line end)
    + what to put in its place
    ? why it cannot show (only for a slip expected to survive)

For each slip the file is changed, the tests are built (in build-slips/),
the quick tests run (the zarn_tests binary without the full-size runs,
stopping at the first failure), and the file is put back whatever happens.

    tools/slips.py [--list FILE] [--only WORD] [--jobs N]
"""
import argparse
import os
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build-slips")


def parse(path):
    slips, cur = [], None
    for n, line in enumerate(open(path), 1):
        line = line.rstrip("\n")
        if line.startswith("## "):
            continue
        if line.startswith("# "):
            cur = {"what": line[2:], "line": n}
            slips.append(cur)
        elif line.startswith("@ "):
            cur["file"] = line[2:].strip()
        elif line.startswith("- "):
            cur["old"] = line[2:].replace("\\n", "\n")
        elif line.startswith("+ "):
            cur["new"] = line[2:].replace("\\n", "\n")
        elif line == "+":
            cur["new"] = ""
        elif line.startswith("? "):
            cur["survives"] = line[2:]
    for s in slips:
        for key in ("file", "old", "new"):
            if key not in s:
                sys.exit("slip at line %d has no %s" % (s["line"], key))
    return slips


def run(cmd, env=None, timeout=None):
    return subprocess.run(cmd, cwd=ROOT, env=env, timeout=timeout,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          text=True)


def quick_tests(env):
    binary = os.path.join(BUILD, "tests", "zarn_tests")
    # Everything but the full-size runs; the slowest last.
    for flt in ("-HandicapKill.*:LongPlay.*:RandomInput.*",
                "LongPlay.*:RandomInput.*", "HandicapKill.*"):
        r = run([binary, "--gtest_fail_fast", "--gtest_brief=1",
                 "--gtest_filter=" + flt], env=env, timeout=900)
        if r.returncode != 0:
            failed = [l.split("]", 1)[1].strip().split(" ")[0].rstrip(",")
                      for l in r.stdout.splitlines()
                      if l.startswith("[  FAILED  ]")]
            return failed[0] if failed else "exit %d" % r.returncode
    return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--list", default=os.path.join(ROOT, "tools", "slips.txt"))
    ap.add_argument("--only", default="")
    ap.add_argument("--jobs", default="2")
    args = ap.parse_args()
    slips = [s for s in parse(args.list) if args.only in s["what"]]
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    r = run(["cmake", "-S", ".", "-B", BUILD, "-DCMAKE_BUILD_TYPE=Release",
             "-DZARN_DIST=OFF"])
    if r.returncode != 0:
        sys.exit(r.stdout)
    build = ["cmake", "--build", BUILD, "-j" + args.jobs, "--target", "zarn_tests"]
    r = run(build)
    if r.returncode != 0 or quick_tests(env):
        sys.exit("the tree must build and pass before slips are tried")
    caught, survived, unexpected = 0, [], []
    for s in slips:
        path = os.path.join(ROOT, s["file"])
        original = open(path).read()
        if original.count(s["old"]) != 1:
            print("NOT APPLIED (found %d times): %s" %
                  (original.count(s["old"]), s["what"]))
            unexpected.append(s)
            continue
        start = time.time()
        try:
            open(path, "w").write(original.replace(s["old"], s["new"]))
            r = run(build)
            if r.returncode != 0:
                verdict = "does not build"
            else:
                verdict = quick_tests(env)
        finally:
            open(path, "w").write(original)
        took = time.time() - start
        if verdict:
            caught += 1
            print("caught   %-55s by %s (%.0fs)" % (s["what"], verdict, took))
            if "survives" in s:
                print("         (listed as a survivor: update tools/slips.txt)")
        else:
            survived.append(s)
            tag = "survives" if "survives" in s else "SURVIVES"
            print("%s %s: %s" % (tag, s["what"], s.get("survives", "a gap")))
        sys.stdout.flush()
    run(build)  # leave build-slips matching the tree
    gaps = [s for s in survived if "survives" not in s]
    print("\n%d slips: %d caught, %d survived (%d of them listed as unable to "
          "show), %d not applied" % (len(slips), caught, len(survived),
                                     len(survived) - len(gaps), len(unexpected)))
    return 1 if gaps or unexpected else 0


if __name__ == "__main__":
    sys.exit(main())
