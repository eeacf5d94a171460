"""Writes the seed corpora of fuzz_configscript, fuzz_grpinfo, fuzz_keyvalues and fuzz_cmdline
(run with /usr/bin/python3)."""
import os

here = os.path.dirname(os.path.abspath(__file__))


def put(target, name, data):
    d = os.path.join(here, "corpus", target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())


put("fuzz_configscript", "config.cfg",
    "[Misc]\nExecutions = 3\n\n[Setup]\nConfigVersion = 336\nSelectedGRP = \"sample.grp\"\n"
    "[Screen Setup]\nScreenBPP = 0x20\nPassword = \"$y$j9T$abc$def\"\n"
    "[Comm Setup]\nPlayerName = \"^12Name\\\"q\\\\\"\nCommbatMacro#0 = \"Hi\" \"there\"\n")
put("fuzz_configscript", "errors.cfg", "top = 1\n[Open\n9key = 1\nkey ; comment\r\n\r[A]\nnoequals\n[B]\nx =")

put("fuzz_grpinfo", "sample.grpinfo",
    "grpinfo\n{\n    name \"Thornvel sample GT\"\n    crc -12345\n    size 4096\n    flags GAMEFLAG_GT\n"
    "    dependency 0\n    scriptname \"GAME.CON\"\n}\n")
put("fuzz_grpinfo", "symbols.grpinfo",
    "grpinfo { name \"Add-on\" crc ADDON_ONE_CRC size 0x100 flags GAMEFLAG_ADDON dependency BRAX_FULL_CRC "
    "defname \"../up.def\" rtsname \"/abs.rts\" }\ngrpinfo { name \"Broken\" crc }\n")

put("fuzz_keyvalues", "library.vdf",
    "\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\"1\"\n\t\"1\"\t\"/games/one\"\n"
    "\t\"x\"\t{ \"path\" \"/nested\" }\n\t\"2\"\t\"/with \\\"quote\\\"\"\n}\n")
put("fuzz_keyvalues", "comments.vdf", "// c\n\"Other\" { \"a\" \"b\" } LibraryFolders { 1 /plain } \"3\" \"/open")

put("fuzz_cmdline", "options.bin",
    "\0".join(["-usecwd", "-cfg", "my.cfg", "-x", "game.con", "-mymap", "-s7", "-v0", "-l70", "-q4",
               "-u12", "-d", "3:2", "-password", "secret", "-cachesize", "99999999", "file.grp", "x.def",
               "-j", "dir", "-t2", "-c", "-z0", "-addon", "2", "-gamegrp", "A.GRP", "-connect", "host:1"]))
put("fuzz_cmdline", "switches.bin", "\0".join(["-a", "-r", "-w", "-ns", "-nm", "-hfoo.def", "-gbar", "-dx:y",
                                               "bank.rts", "map.MAP", "-", "-map"]))
