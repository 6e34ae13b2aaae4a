#!/usr/bin/env python3
"""Writes the language file and the Contact ID files of data/ from the UTF-8 sources beside this
script: data/comps.txt (English in ASCII, Lithuanian in Windows-1257), data/CID_Descriptions.txt
and data/CustomCIDSMS.txt. Run from anywhere; the output replaces the files in data/.

Sources: phrases.tsv (phrases 1 to 469), forms.tsv (window and control texts), cid.tsv (the
Contact ID catalogue, whose names become phrases 470 on) and custom_sms.tsv (the custom Contact
ID SMS texts, phrases after the catalogue's). tests/lang/shipped_data_test.cpp checks the result."""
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


COMBO_CLASSES = {"tcombobox", "ttntcombobox", "tflatcombobox"}
RADIO_CLASSES = {"tradiogroup", "ttntradiogroup"}


def item_list(text):
    return "".join(item + "\t" for item in text.split("|")) if text else ""


def form_lines(column):
    """The = and & lines of one language (column 0 English, 1 Lithuanian)."""
    lines = []
    for fields in rows("forms.tsv"):
        if fields[0].startswith("="):
            name, *captions = fields
            lines.append(f"{name}\t{captions[column]}")
            continue
        if not fields[0].startswith("&") or len(fields) != 6:
            sys.exit(f"bad control line {fields}")
        name, cls, *texts = fields
        text, hint = texts[2 * column], texts[2 * column + 1]
        for field in (text, hint):
            if "\t" in field:
                sys.exit(f"TAB in {fields}")
        if cls.lower() in COMBO_CLASSES:
            lines.append(f"{name}\t{cls}\t{item_list(text)}")
        elif cls.lower() in RADIO_CLASSES:
            lines.append(f"{name}\t{cls}\t{text}\t{item_list(hint)}")
        else:
            lines.append(f"{name}\t{cls}\t{text}\t{hint}")
    return lines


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
        lines = [f"%{name}\t{charset}\t{codepage}"] + form_lines(column)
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
