"""Writes the seed corpus of fuzz_con: small CON scripts of our own (run with /usr/bin/python3)."""
import os

here = os.path.dirname(os.path.abspath(__file__))

seeds = {
    "records.con": """define TILE 1680
action WALK 0 4 5 1 12
action STAND 0 1 5
move SLOW 40
move FAST 120 -20
ai HUNT WALK FAST 4 8
ai IDLE
state chase
  ifpdistl 2048 { ai HUNT } else { move SLOW 1 }
  ifcount 30 resetcount
ends
actor TILE 50 STAND SLOW 1 2
  ifdead { killit } else ifrnd 32 state chase
  ifp 1 4 16 { sound 3 }
  palfrom 20 0 40 0
  hitradius 1024 10 20 30 40
  cstat 32767
enda
useractor 2 1700 100
  ifactioncount 4 { action WALK }
  ifmove SLOW nullop else fall
enda
""",
    "tables.con": """gamestartup 0 6 100 0 768 768 53200 176 1780 2500 650 3880 2500 2500 2048
 200 48 200 200 30 50 99 50 10 50 1 3 0 64 0
definevolumename 0 First Volume
defineskillname 0 Mild
defineskillname 1 Sharp
definelevelname 0 0 first.map 01:30 02:45 The First Level
definelevelname 0 1 second.map 03:00 Second
music 0 title.mid brief.mid
music 1 one.mid two.mid
definequote 13 Press OPEN or USE to open
definequote 40 a message
definesound 12 "a sound.wav" -32 32 100 1 0
definesound 13 plain.voc 0 0 50 0 -256
betaname anything at all
""",
    "errors.con": """/* an open comment ends the file? no, it is closed */
define X 5
define X 6
actor 30720 enda
actor -1 enda
{ killit }
ends
state killit ends
ifpdrunk
strength 0x123456789 12a 4294967296
include "MISSING.CON"
/ bad
}killit
""",
    "nesting.con": "actor 5\n" + "ifdead { " * 40 + "killit" + " }" * 40 + "\nenda\n",
}

d = os.path.join(here, "corpus", "fuzz_con")
os.makedirs(d, exist_ok=True)
for name, text in seeds.items():
    with open(os.path.join(d, name), "w") as f:
        f.write(text)
