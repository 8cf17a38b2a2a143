"""Writing the dictionary's text sources (UTF-8), in the forms the compiler reads."""

import os

TREE_FILE = "tree%02d.txt"


def write_lines(path, lines):
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        for line in lines:
            f.write(line + "\n")


def unit_lines(record):
    return ["NO.=000000", "W_C=" + record.wc, "G_C=" + record.gc, "E_C=" + record.ec,
            "W_E=" + record.we, "G_E=" + record.ge, "E_E=" + record.ee,
            "DEF=" + record.definition]


def write(out, sememe_names, role_names, records, trees, value_pairs, head_pairs):
    os.makedirs(os.path.join(out, "trees"), exist_ok=True)
    write_lines(os.path.join(out, "sememes.txt"), sememe_names)
    write_lines(os.path.join(out, "roles.txt"), role_names)
    lines = []
    for record in records:
        if lines:
            lines.append("")
        lines.extend(unit_lines(record))
    write_lines(os.path.join(out, "records.txt"), lines)
    for t, tree in enumerate(trees):
        write_lines(os.path.join(out, "trees", TREE_FILE % t),
                    ["  " * depth + name for depth, name in tree])
    write_lines(os.path.join(out, "value_pairs.txt"), ["%s,%s" % p for p in value_pairs])
    write_lines(os.path.join(out, "head_pairs.txt"), ["%s,%s" % p for p in head_pairs])
