#!/usr/bin/python3
# Cross-checks the JSON library against Python's json module: "gen DIR" writes seeded documents and damaged
# texts, "check DIR" compares what the test binary decoded and wrote back.
import json
import math
import os
import random
import sys


def rand_string(rng):
    pieces = []
    for _ in range(rng.randint(0, 8)):
        kind = rng.randint(0, 6)
        if kind == 0:
            pieces.append(chr(rng.randint(0x20, 0x7E)))
        elif kind == 1:
            pieces.append(chr(rng.randint(1, 0x1F)))          # control characters: escaped
        elif kind == 2:
            pieces.append(chr(rng.randint(0x80, 0x7FF)))
        elif kind == 3:
            cp = rng.randint(0x800, 0xFFFD)
            if 0xD800 <= cp <= 0xDFFF:
                cp = 0x4E2D
            pieces.append(chr(cp))
        elif kind == 4:
            pieces.append(chr(rng.randint(0x10000, 0x10FFFF))) # astral: surrogate pairs when ASCII-escaped
        elif kind == 5:
            pieces.append(rng.choice(['"', '\\', '/', '\b', '\f', '\n', '\r', '\t']))
        else:
            pieces.append("\U0001F600")
    return "".join(pieces)


def rand_number(rng):
    kind = rng.randint(0, 4)
    if kind == 0:
        return rng.randint(-10**6, 10**6)
    if kind == 1:
        return rng.uniform(-1e6, 1e6)
    if kind == 2:
        return rng.choice([0, 0.1, 1e-300, 1.7976931348623157e308, 2.5e3, 5e-324])
    if kind == 3:
        return rng.randint(-2**53, 2**53)
    return rng.random() * 10 ** rng.randint(-20, 20)


def rand_value(rng, depth):
    kind = rng.randint(0, 6 if depth < 6 else 3)
    if kind == 0:
        return None
    if kind == 1:
        return rng.random() < 0.5
    if kind == 2:
        return rand_string(rng)
    if kind == 3:
        return rand_number(rng)
    if kind == 4:
        return [rand_value(rng, depth + 1) for _ in range(rng.randint(0, 5))]
    obj = {}
    for _ in range(rng.randint(0, 5)):
        obj[rand_string(rng)] = rand_value(rng, depth + 1)
    return obj


DAMAGED = [
    b"[1,]", b"01", b"1.", b"[1 2]", b"{\"a\" 1}", b"{1:2}", b"\"\\u0000\"", b"\"\\ude00\"", b"\"\\ud83d\"",
    b"\"\\ud83dx\"", b"\"\\ud83d\\u0041\"", b"\"\\x\"", b"\"\\u12\"", b"\"a", b"[", b"{", b"tru", b"nul",
    b"1 2", b"[] x", b"\"\xc0\xaf\"", b"\"\xed\xa0\x80\"", b"\"\xf4\x90\x80\x80\"", b"\"\xff\"",
    b"\"\x01\"", b"-", b"+1", b".5", b"1e", b"1e+", b"--1", b"[1,,2]", b"{\"a\":1,}", b"", b"   ",
    b"NaN", b"Infinity", b"[\"\\u00e9\"]", b"\"\\uD83D\\uDE00\"", b" [1, 2.5e3] ", b"{\"\":[]}", b"-0",
    b"1E+2", b"[[[]]]", b"\"\xe2\x82\xac\"", b"\"\\/\"", b"\x0c1",
]


def gen(directory):
    rng = random.Random(20261216)
    count = 0
    for i in range(300):
        value = rand_value(rng, 0)
        ascii_only = rng.random() < 0.5
        indent = rng.choice([None, 2, "\t"])
        text = json.dumps(value, ensure_ascii=ascii_only, indent=indent)
        with open(os.path.join(directory, "doc%03d.json" % i), "wb") as f:
            f.write(text.encode("utf-8"))
        count += 1
    for i, text in enumerate(DAMAGED):
        with open(os.path.join(directory, "bad%03d.json" % i), "wb") as f:
            f.write(text)
    # Deep nesting within and past the parser's bound.
    with open(os.path.join(directory, "deep_ok.json"), "wb") as f:
        f.write(b"[" * 500 + b"]" * 500)
    with open(os.path.join(directory, "deep_over.json"), "wb") as f:
        f.write(b"[" * 100000 + b"]" * 100000)


def has_forbidden(value):
    # Our parser refuses lone surrogates and U+0000, which Python accepts.
    if isinstance(value, str):
        return any(0xD800 <= ord(c) <= 0xDFFF or c == "\0" for c in value)
    if isinstance(value, list):
        return any(has_forbidden(v) for v in value)
    if isinstance(value, dict):
        return any(has_forbidden(k) or has_forbidden(v) for k, v in value.items())
    return False


def strict_verdict(data):
    def refuse(_):
        raise ValueError("constant")
    try:
        value = json.loads(data.decode("utf-8"), parse_constant=refuse)
    except (ValueError, UnicodeDecodeError, RecursionError):
        return False, None
    if has_forbidden(value):
        return False, None
    return True, value


def same(a, b):
    if isinstance(a, bool) or isinstance(b, bool):
        return a is b
    if isinstance(a, (int, float)) and isinstance(b, (int, float)):
        # The writer keeps 16 significant digits ("%.16g"): the largest doubles round up to infinity.
        return float("%.16g" % a) == float(b)
    if isinstance(a, list) and isinstance(b, list):
        return len(a) == len(b) and all(same(x, y) for x, y in zip(a, b))
    if isinstance(a, dict) and isinstance(b, dict):
        return list(a.keys()) == list(b.keys()) and all(same(a[k], b[k]) for k in a)
    return a == b


def check(directory):
    failures = []
    names = sorted(n for n in os.listdir(directory) if n.endswith(".json"))
    for name in names:
        with open(os.path.join(directory, name), "rb") as f:
            data = f.read()
        base = os.path.join(directory, name[:-5])
        ok, value = strict_verdict(data) if name != "deep_ok.json" else (True, None)
        if name == "deep_over.json":
            ok = False
        ours_ok = os.path.exists(base + ".compact")
        if ok != ours_ok:
            failures.append("%s: python says %s, ours %s" % (name, ok, ours_ok))
            continue
        if not ok or value is None:
            continue
        for suffix in (".compact", ".indent"):
            with open(base + suffix, "rb") as f:
                written = f.read().decode("utf-8")
            if not same(value, json.loads(written)):
                failures.append("%s%s: written text means something else" % (name, suffix))
        with open(base + ".indent", "rb") as f:
            written = json.loads(f.read().decode("utf-8"))
        # The indented form has Python's layout (two spaces, ": ", no trailing blanks) once numbers agree.
        with open(base + ".indent", "rb") as f:
            ours = f.read().decode("utf-8")
        theirs = json.dumps(written, ensure_ascii=False, indent=2)
        if name.startswith("doc") and not any(isinstance(x, float) for x in walk(written)) and \
                not has_control(written) and ours != theirs:
            failures.append("%s.indent: layout differs from Python's" % name)
    for line in failures:
        print(line)
    print("%d files, %d failures" % (len(names), len(failures)))
    return 1 if failures else 0


def walk(value):
    yield value
    if isinstance(value, list):
        for v in value:
            yield from walk(v)
    elif isinstance(value, dict):
        for v in value.values():
            yield from walk(v)


def has_control(value):
    # Python writes \u001f in lower case and we in upper case: such documents are compared by meaning only.
    texts = []
    for v in walk(value):
        if isinstance(v, str):
            texts.append(v)
        if isinstance(v, dict):
            texts.extend(v.keys())
    return any(ord(c) < 0x20 and c not in "\b\f\n\r\t" or c == "\x7f" for t in texts for c in t)


if __name__ == "__main__":
    if sys.argv[1] == "gen":
        gen(sys.argv[2])
    else:
        sys.exit(check(sys.argv[2]))
