"""Prints one table of every benchmark run: item, ours, reference, ratio, overdraw, goal, met.

Arguments: the JSON files Google Benchmark wrote. A benchmark X/ours is paired with X/reference. With
repetitions, each run's best counts (the machine may be busy with other work: the best is the least disturbed).
Throughputs compare as ours / reference (higher is better); times as reference / ours. The 3D view rows give
nanoseconds per frame pixel and frames a second, beside a memset of the same frame (the floor), the ratio is how
many such memsets one frame costs, and the overdraw column how many pixels the inner loops drew per frame pixel
(see-through texels of masked and translucent surfaces included).
"""
import json
import re
import sys

# Goals: the kind of the number they bound and the bound.
GOALS = {
    "crc32/4096": ("ratio", 0.9),
    "crc32/1048576": ("ratio", 0.9),
    "inflate_longmatch": ("ratio", 0.9),
    "inflate_pngrows": ("ratio", 0.9),
    "png640x480": ("ratio", 1.0),
    "jpeg640x480": ("ratio", 0.5),
    "jpeg640x480progressive": ("ratio", 0.7),
    "sprites/1920x1080": ("ns_per_pixel", 2.0),
    "stacked/1920x1080": ("ns_per_pixel", 0.8),
    "grid/1920x1080": ("ns_per_pixel", 0.8),
    "sprites/320x200": ("fps", 5000),
    "stacked/320x200": ("fps", 5000),
    "grid/320x200": ("fps", 5000),
    "soundupdate/128": ("ms", 0.1),
    "sectoranims": ("ms", 0.05),
    "snapshotdiff/2000": ("ms", 2.0),
    "syncchecks/2000": ("ms", 0.1),
    "savegame/save/2000": ("ms", 50.0),
    "savegame/load/2000": ("ms", 50.0),
    "gametic/16x2000": ("ms", 1.0),
    "startup/first_frame": ("ms", 500.0),
}
FRAME = re.compile(r"^(sprites|stacked|grid)/(\d+)x(\d+)$")


def seconds(run):
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[run.get("time_unit", "ns")]
    return run["real_time"] * scale


def better(a, b):
    """The less disturbed of two runs of one benchmark."""
    if "bytes_per_second" in a:
        return a if a["bytes_per_second"] >= b["bytes_per_second"] else b
    return a if a["real_time"] <= b["real_time"] else b


def load(paths):
    runs = {}
    for path in paths:
        with open(path) as f:
            for r in json.load(f)["benchmarks"]:
                if r.get("run_type", "iteration") != "iteration":
                    continue
                # A fixed iteration count or manual timing is part of the run's name, not of its item.
                name = re.sub(r"/(iterations:\d+|manual_time|real_time)", "", r.get("run_name", r["name"]))
                if "error_occurred" in r and r["error_occurred"]:
                    runs[name] = r
                    continue
                runs[name] = better(runs[name], r) if name in runs and "error_occurred" not in runs[name] else r
    return runs


def rate(r):
    return f"{r['bytes_per_second'] / 1e6:.1f} MB/s"


def when(r):
    s = seconds(r)
    for unit, scale in (("s", 1.0), ("ms", 1e-3), ("us", 1e-6)):
        if s >= scale:
            return f"{s / scale:.2f} {unit}"
    return f"{s / 1e-9:.1f} ns"


def row(label, ours, ref, ratio, goal, met, overdraw=""):
    return [label, ours, ref, ratio, overdraw, goal, met]


def main():
    runs = load(sys.argv[1:])
    rows, done = [], set()
    # An item is the name without "/ours" (which may stand before the arguments: "crc32/ours/4096").
    items = {n.replace("/ours", "", 1): n for n in runs if "/ours" in n or n in GOALS}
    # The items with goals first, in the order above, then every other pair, then the benchmarks without one.
    ordered = [n for n in GOALS if n in items] + sorted(n for n in items if n not in GOALS)
    for item in ordered:
        ours_name = items[item]
        ref_name = ours_name.replace("/ours", "/reference", 1)
        ours, ref = runs[ours_name], runs.get(ref_name) if ref_name != ours_name else None
        done.update({ours_name, ref_name})
        goal = GOALS.get(item)
        if ours.get("error_occurred") or (ref and ref.get("error_occurred")):
            bad = ours if ours.get("error_occurred") else ref
            rows.append(row(item, "error: " + bad.get("error_message", "?"), "", "", "", "no" if goal else ""))
            continue
        frame = FRAME.match(item)
        if frame:
            pixels = int(frame.group(2)) * int(frame.group(3))
            t = seconds(ours)
            ours_text = f"{t / pixels * 1e9:.3f} ns/px, {1 / t:.0f} fps"
            ref_text = f"memset {seconds(ref) / pixels * 1e9:.4f} ns/px" if ref else ""
            ratio = f"{t / seconds(ref):.0f} memsets" if ref else ""
            value = {"ns_per_pixel": t / pixels * 1e9, "fps": 1 / t}
        elif "bytes_per_second" in ours and ref:
            r = ours["bytes_per_second"] / ref["bytes_per_second"]
            ours_text, ref_text, ratio = rate(ours), rate(ref), f"{r:.2f}x"
            value = {"ratio": r}
        elif ref:
            r = seconds(ref) / seconds(ours)
            ours_text, ref_text, ratio = when(ours), when(ref), f"{r:.2f}x speed"
            value = {"ratio": r}
        else:
            ours_text, ref_text, ratio, value = when(ours), "", "", {}
        overdraw = f"{ours['overdraw']:.2f}" if frame and "overdraw" in ours else ""
        goal_text, met = "", ""
        if goal:
            kind, bound = goal
            if kind == "ns_per_pixel":
                goal_text, ok = f"<= {bound} ns/px", value[kind] <= bound
            elif kind == "fps":
                goal_text, ok = f">= {bound} fps", value[kind] >= bound
            elif kind == "ms":
                goal_text, ok = f"< {bound} ms", seconds(ours) * 1e3 < bound
            else:
                goal_text, ok = f">= {bound}x", kind in value and value[kind] >= bound
            met = "yes" if ok else "no"
        rows.append(row(item, ours_text, ref_text, ratio, goal_text, met, overdraw))
    for name in sorted(runs):
        if name in done or "/reference" in name:
            continue
        r = runs[name]
        if r.get("error_occurred"):
            rows.append(row(name, "error: " + r.get("error_message", "?"), "", "", "", ""))
            continue
        extra = "".join(f", {k} {v:.1f}" for k, v in r.items() if k.endswith("_per_second") and k != "bytes_per_second")
        text = rate(r) if "bytes_per_second" in r else when(r) + extra
        rows.append(row(name, text, "", "", "", ""))
    header = ["item", "ours", "reference", "ratio", "overdraw", "goal", "met"]
    widths = [max(len(str(x[i])) for x in rows + [header]) for i in range(len(header))]
    line = "  ".join("-" * w for w in widths)
    print("  ".join(h.ljust(w) for h, w in zip(header, widths)))
    print(line)
    for r in rows:
        print("  ".join(str(c).ljust(w) for c, w in zip(r, widths)).rstrip())
    goals = [r for r in rows if r[6]]
    print(line)
    print(f"goals met: {sum(r[6] == 'yes' for r in goals)} of {len(goals)}")


if __name__ == "__main__":
    main()
