"""Prints benchmark pairs: a benchmark named X/ours beside X/reference, with the speed ratio."""
import json
import sys

with open(sys.argv[1]) as f:
    runs = json.load(f)["benchmarks"]
by_name = {r["name"]: r for r in runs if r.get("run_type", "iteration") == "iteration"}
for name, ours in sorted(by_name.items()):
    if "/ours" not in name:
        continue
    ref = by_name.get(name.replace("/ours", "/reference"))
    if not ref:
        continue
    label = name.replace("/ours", "")
    if "bytes_per_second" in ours:
        a, b = ours["bytes_per_second"] / 1e6, ref["bytes_per_second"] / 1e6
        print(f"{label:40s} ours {a:10.1f} MB/s   reference {b:10.1f} MB/s   ratio {a / b:5.2f}")
    else:
        a, b = ours["real_time"], ref["real_time"]
        print(f"{label:40s} ours {a:10.2f} {ours['time_unit']}   reference {b:10.2f} {ref['time_unit']}   speed-up {b / a:5.2f}")
# Benchmarks of ours that have no reference: their time and counters.
for name, run in sorted(by_name.items()):
    if "/ours" in name or "/reference" in name or "error_occurred" in run:
        continue
    counters = "".join(f"   {k} {v:.1f}" for k, v in run.items() if k.endswith("_per_second") and k != "bytes_per_second")
    print(f"{name:40s} {run['real_time']:10.2f} {run['time_unit']}{counters}")
