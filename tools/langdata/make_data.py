#!/usr/bin/env python3
"""Writes the language file and the Contact ID files of data/ from the UTF-8 sources beside this
script: data/comps.txt (English in ASCII, Lithuanian in Windows-1257), data/CID_Descriptions.txt
and data/CustomCIDSMS.txt. Run from anywhere; the output replaces the files in data/."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "..", "data")
PROGRAM_PHRASES = 469

LANGUAGES = [  # name, charset, module code page, code page, column in the sources
    ("English", 0, 0, "ascii", 0),
    ("Lietuvių", 186, 2, "cp1257", 1),
]
NOT_USED = ["(not used)", "(nenaudojama)"]


def rows(name):
    with open(os.path.join(HERE, name), encoding="utf-8") as f:
        for line in f.read().splitlines():
            if line and not line.startswith("#"):
                yield line.split("\t")


def main():
    phrases = {}
    for number, *texts in rows("phrases.tsv"):
        phrases[int(number)] = texts
    cid = list(rows("cid.tsv"))
    custom = list(rows("custom_sms.tsv"))

    table = [phrases.get(n, NOT_USED) for n in range(1, PROGRAM_PHRASES + 1)]
    cid_lines = ["/ Contact ID events offered for the inputs.",
                 "/ name TAB key TAB first parameter TAB second parameter TAB restore TAB 24-hour TAB phrase"]
    for key, first, second, restore, h24, en, lt in cid:
        table.append([en, lt])
        cid_lines.append("\t".join([en, key, first, second, restore, h24, str(len(table))]))
    custom_lines = ["/ Custom Contact ID SMS texts offered on the Users page.",
                    "/ 1 event or 3 restore TAB code TAB first parameter TAB second parameter TAB phrase"
                    " TAB two spare fields TAB description"]
    for kind, code, first, second, en, lt in custom:
        table.append([en, lt])
        custom_lines.append("\t".join([kind, code, first, second, str(len(table)), "", "", en]))

    out = bytearray()
    for name, charset, codepage, encoding, column in LANGUAGES:
        lines = [f"%{name}\t{charset}\t{codepage}"]
        for texts in table:
            text = texts[column]
            if "\t" in text or not text:
                sys.exit(f"bad phrase {texts}")
            lines.append("$" + text)
        out += "".join(line + "\r\n" for line in lines).encode(encoding)
    with open(os.path.join(DATA, "comps.txt"), "wb") as f:
        f.write(out)
    with open(os.path.join(DATA, "CID_Descriptions.txt"), "wb") as f:
        f.write("".join(line + "\r\n" for line in cid_lines).encode("ascii"))
    with open(os.path.join(DATA, "CustomCIDSMS.txt"), "wb") as f:
        f.write("".join(line + "\r\n" for line in custom_lines).encode("ascii"))


if __name__ == "__main__":
    main()
