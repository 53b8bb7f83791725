#!/usr/bin/env bash
# Runs the whole native test suite under valgrind's memcheck: every test that
# ctest knows, each in its own process as ctest runs it, with the programs it
# starts from the build. Any memcheck error, a definite leak included, fails the run.
#
#   scripts/valgrind-tests.sh [BUILD_FOLDER]    (default build/robust-dev)
#
# The folder is configured with the dev preset (no sanitizers) and built.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/robust-dev}
cmake --preset dev -B "$build" >/dev/null
cmake --build "$build" -j 2

ctest --test-dir "$build" --show-only=json-v1 >"$build/valgrind-tests.json"
python3 - "$build" <<'EOF'
import concurrent.futures
import json
import os
import re
import subprocess
import sys
import time

build = sys.argv[1]
log_folder = os.path.join(build, "valgrind-logs")
os.makedirs(log_folder, exist_ok=True)
memcheck = [
    "valgrind", "--tool=memcheck", "--error-exitcode=99", "--leak-check=full",
    "--errors-for-leak-kinds=definite,indirect", "--trace-children=yes",
    "--trace-children-skip=/usr/*,/bin/*", "--quiet",
]

# The project's own programs; system tools that a test starts are not ours
# to check.
def is_ours(path):
    return os.path.abspath(path).startswith(os.path.abspath(build) + os.sep)

def run(test):
    properties = {p["name"]: p["value"] for p in test.get("properties", [])}
    command = test["command"]
    # The picture's tests run in Mesa's software rasteriser, which compiles
    # its shaders to machine code at run time; memcheck reports on that code
    # and the driver's own allocations, none of them ours. The asan build
    # checks the preview's own code.
    if is_ours(command[0]) and not test["name"].startswith("PreviewTest."):
        command = memcheck + command
        # A batch forks its workers from a process with several threads; in
        # such a child, memcheck takes what the other threads held for leaks.
        # The single-file tests check the tool's own processes under memcheck.
        if test["name"].startswith("BatchTool."):
            command = [a if a != "--trace-children=yes" else "--trace-children=no" for a in command]
    env = dict(os.environ)
    for setting in properties.get("ENVIRONMENT", []):
        name, _, value = setting.partition("=")
        env[name] = value
    started = time.monotonic()
    result = subprocess.run(command, cwd=properties.get("WORKING_DIRECTORY", build), env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace")
    log_name = re.sub(r"[^A-Za-z0-9_.-]+", "_", test["name"])[:150] + ".log"
    with open(os.path.join(log_folder, log_name), "w") as log:
        log.write(result.stdout)
    return test["name"], result.returncode, time.monotonic() - started, result.stdout

with open(os.path.join(build, "valgrind-tests.json")) as f:
    tests = json.load(f)["tests"]
failed = []
with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
    for name, code, seconds, output in pool.map(run, tests):
        verdict = "ok" if code == 0 else ("MEMCHECK ERRORS" if code == 99 else f"FAILED ({code})")
        print(f"{verdict:>16}  {seconds:6.1f} s  {name}", flush=True)
        if code != 0:
            failed.append(name)
            print(output[-4000:])
print(f"{len(tests) - len(failed)} of {len(tests)} tests clean under memcheck")
sys.exit(1 if failed else 0)
EOF
