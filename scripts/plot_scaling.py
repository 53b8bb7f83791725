#!/usr/bin/python3
"""Plots how the export time grows with the model, from quarnel_bench JSON.

Usage: scripts/plot_scaling.py results.json docs/scaling.png
Runs on the system's Python, whose matplotlib comes from Debian's
python3-matplotlib.

Left: triangles per layer at eight layers; right: layers at 6666 triangles
per layer. Both exporters, the module with its writes discarded (its own
work) and the raw floor (the same bytes written with one
fopen, fwrite and fclose) on a logarithmic time axis, CPU time (the fastest
repetition when the run has several).
"""
import json
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

EXPORTERS = (
    ("module", "quarnel", "tab:blue", "-"),
    ("module_without_file", "quarnel, writes discarded (its own work)", "tab:blue", ":"),
    ("raw_floor", "raw floor (fopen, fwrite, fclose)", "tab:grey", "--"),
    ("straightforward", "straightforward exporter", "tab:red", "-"),
)
UNIT_SECONDS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def scaling_points(path):
    with open(path) as f:
        benchmarks = json.load(f)["benchmarks"]
    points = {}
    for b in benchmarks:
        name = b.get("run_name", b["name"])
        if not name.startswith("scaling/") or b.get("aggregate_name") not in (None, "min"):
            continue
        if b.get("error_occurred"):
            sys.exit(f"{name}: {b.get('error_message')}")
        exporter = name.split("/")[1]
        fields = dict(part.split(":") for part in name.split("/")[2:])
        key = (exporter, int(fields["triangles"]), int(fields["layers"]))
        if b.get("aggregate_name") == "min" or key not in points:
            points[key] = b["cpu_time"] * UNIT_SECONDS[b["time_unit"]] * 1e3
    return points


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    points = scaling_points(sys.argv[1])
    figure, (by_triangles, by_layers) = plt.subplots(1, 2, figsize=(10, 4.2), sharey=True)
    for exporter, label, colour, style in EXPORTERS:
        series = sorted((t, ms) for (e, t, l), ms in points.items() if e == exporter and l == 8)
        if series:
            by_triangles.plot(*zip(*series), marker="o", linestyle=style, color=colour, label=label)
        series = sorted((l, ms) for (e, t, l), ms in points.items() if e == exporter and t == 6666)
        if series:
            by_layers.plot(*zip(*series), marker="o", linestyle=style, color=colour, label=label)
    by_triangles.set(xscale="log", yscale="log", xlabel="triangles per layer (8 layers)", ylabel="export time (ms)")
    by_layers.set(yscale="log", xlabel="layers (6666 triangles each)")
    by_triangles.set_title("Growth with the layer's size")
    by_layers.set_title("Growth with the number of layers")
    for axes in (by_triangles, by_layers):
        axes.grid(True, which="both", alpha=0.3)
        axes.legend()
    figure.suptitle("Whole export to a file: every layer re-lists all positions met so far")
    figure.tight_layout()
    figure.savefig(sys.argv[2], dpi=100)


if __name__ == "__main__":
    main()
