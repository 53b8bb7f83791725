#!/usr/bin/env python3
"""Prints the figures of a quarnel_bench JSON file as same-run ratios: each
module case against its baselines, and the scaling table in Markdown.

Usage: bench/report.py results.json
Times are CPU times (the process's own, system time included), which other
work on a shared machine disturbs less than wall-clock time; with repetitions
the fastest one is used, since other work only ever adds time.
"""
import json
import sys


def load(path):
    with open(path) as f:
        data = json.load(f)
    runs = {}
    for b in data["benchmarks"]:
        if b.get("error_occurred"):
            sys.exit(f"{b['name']}: {b.get('error_message')}")
        aggregate = b.get("aggregate_name")
        if aggregate not in (None, "min"):
            continue
        name = b["run_name"]
        if aggregate == "min" or name not in runs:
            runs[name] = b
    return data["context"], runs


def seconds(run):
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[run["time_unit"]]
    return run["cpu_time"] * scale


def per_item(run, counter):
    return run[counter] * 1e9 if counter in run else None


def weld_and_format(runs):
    print("| case | module | baseline | baseline time | module is faster by |")
    print("|---|---|---|---|---|")
    groups = (
        ("weld", ("distinct", "surface", "pooled_layers"), ("meshopt", "linear_scan"), "per_corner", "corner"),
        ("format", ("model_scale", "wide_range"), ("snprintf", "to_chars"), "per_value", "value"),
    )
    for kind, cases, baselines, counter, unit in groups:
        for case in cases:
            module = runs.get(f"{kind}/{case}/module")
            if module is None:
                continue
            for baseline in baselines:
                other = runs.get(f"{kind}/{case}/{baseline}")
                if other is None:
                    continue
                m, o = per_item(module, counter), per_item(other, counter)
                print(f"| {kind} {case} | {m:.2f} ns/{unit} | {baseline} | {o:.2f} ns/{unit} | {o / m:.1f}x |")


def worst_case(runs):
    module = runs.get("export/worst_case/module/6666/8")
    if module is None:
        return
    size = module["file_bytes"]
    print(f"\nWorst-case export ({size / 1e6:.2f} MB): module {seconds(module) * 1e3:.2f} ms")
    straightforward = runs.get("export/worst_case/straightforward/6666/8")
    if straightforward:
        ratio = seconds(straightforward) / seconds(module)
        print(f"  straightforward exporter {seconds(straightforward) * 1e3:.1f} ms: module is {ratio:.0f}x faster")
    floor = runs.get("export/worst_case/raw_floor/6666/8")
    if floor:
        ratio = seconds(module) / seconds(floor)
        print(f"  raw floor (fopen, fwrite, fclose) {seconds(floor) * 1e3:.2f} ms: module takes {ratio:.2f}x the floor")
    alone = runs.get("export/worst_case/module_without_file/6666/8")
    if alone:
        print(f"  the module's own share (writes discarded) {seconds(alone) * 1e3:.2f} ms")


def scaling_table(runs):
    points = {}
    for name, run in runs.items():
        if name.startswith("scaling/module/"):
            floor = runs.get(name.replace("scaling/module/", "scaling/raw_floor/"))
            other = runs.get(name.replace("scaling/module/", "scaling/straightforward/"))
            own = runs.get(name.replace("scaling/module/", "scaling/module_without_file/"))
            fields = dict(part.split(":") for part in name.split("/")[2:])
            points[(int(fields["triangles"]), int(fields["layers"]))] = (run, floor, other, own)
    sweeps = (
        ("triangles per layer, at eight layers", "triangles per layer", 0,
         sorted(k for k in points if k[1] == 8)),
        ("layers, at 6666 triangles per layer", "layers", 1,
         sorted((k for k in points if k[0] == 6666), key=lambda k: k[1])),
    )
    for title, column, field, keys in sweeps:
        if not keys:
            continue
        print(f"\nBy {title}:\n")
        print(f"| {column} | file | raw floor | quarnel | times the floor "
              "| quarnel, writes discarded | times the floor | straightforward exporter | ratio |")
        print("|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
        for key in keys:
            run, floor, other, own = points[key]
            module_ms = seconds(run) * 1e3
            own_ms = seconds(own) * 1e3 if own else None
            row = f"| {key[field]} | {run['file_bytes'] / 1e6:.2f} MB |"
            if floor:
                floor_ms = seconds(floor) * 1e3
                row += f" {floor_ms:.3f} ms | {module_ms:.3f} ms | {module_ms / floor_ms:.2f}x |"
                row += f" {own_ms:.3f} ms | {own_ms / floor_ms:.2f}x |" if own_ms else " | |"
            else:
                row += f" | {module_ms:.3f} ms | |"
                row += f" {own_ms:.3f} ms | |" if own_ms else " | |"
            if other:
                other_ms = seconds(other) * 1e3
                row += f" {other_ms:.1f} ms | {other_ms / module_ms:.0f}x |"
            else:
                row += " | |"
            print(row)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    context, runs = load(sys.argv[1])
    print(f"{context.get('num_cpus')} CPUs at {context.get('mhz_per_cpu')} MHz, {context.get('date')}\n")
    weld_and_format(runs)
    worst_case(runs)
    scaling_table(runs)


if __name__ == "__main__":
    main()
