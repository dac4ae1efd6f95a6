#!/usr/bin/env python3
"""Every field of the shared data and where src/ uses it.

The shared data is SharedData (src/basic/shared_data.hpp) with its file-layer
part FileLayerData (src/utilities/file_layer_data.hpp) and its stream-lake
member StreamLakeInterface (src/basic/stream_lake_interface.hpp). For each
data member the script counts the uses in src/ that read it and those that
only write it (an assignment, a compound assignment, ++/--, or a modifying
call such as push_back or resize), and names the folders of src/ that read
it. A use counts when the field is reached through the shared data (s.X,
s_.X, shared.X, SharedData::X; i.X and stream_lake.X for the stream-lake
words) or by its bare name inside its own header.

    tools/shared_field_uses.py              table of every field
    tools/shared_field_uses.py --dead       the fields nothing in src/ reads
    tools/shared_field_uses.py --single     the fields only one folder reads
    tools/shared_field_uses.py --uses NAME  every use of one field

With --dead the exit status is 1 when a field is dead. The counts are a
text search, not a compiler's: a field handed to a routine that only writes
it through a reference counts as read; check a short list by hand.
"""
import argparse
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SRC = os.path.join(ROOT, "src")

# (header under src/, struct, receivers through which other files reach it)
STRUCTS = [
    ("basic/shared_data.hpp", "SharedData", ["s", "s_", "shared"]),
    ("utilities/file_layer_data.hpp", "FileLayerData", ["s", "s_", "shared"]),
    ("basic/stream_lake_interface.hpp", "StreamLakeInterface", ["i", "stream_lake"]),
]
QUALIFIERS = ["SharedData", "FileLayerData", "StreamLakeInterface"]

WRITE_AFTER = re.compile(
    r"^\s*(=(?!=)|\+=|-=|\*=|/=|\+\+|--|\.(push_back|emplace_back|assign|resize|clear|insert|swap)\s*\()")
WRITE_BEFORE = re.compile(r"(\+\+|--)\s*(\w+\s*(\.|->)\s*)*$")


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)
    return re.sub(r"//[^\n]*", "", text)


def struct_body(text, name):
    m = re.search(r"\bstruct\s+" + name + r"\b[^{;]*\{", text)
    if not m:
        sys.exit(f"struct {name} not found")
    depth, i = 1, m.end()
    while depth:
        depth += {"{": 1, "}": -1}.get(text[i], 0)
        i += 1
    return text[m.end():i - 1]


def split_top(text, sep):
    """Pieces of text between separators that stand outside brackets."""
    parts, depth, cur = [], 0, ""
    for ch in text:
        if ch in "<({[":
            depth += 1
        elif ch in ">)}]":
            depth -= 1
        if ch == sep and depth == 0:
            parts.append(cur)
            cur = ""
        else:
            cur += ch
    return parts + [cur]


def data_members(body):
    """Names of the data members declared directly in a struct body."""
    statements, depth, cur, i = [], 0, "", 0
    while i < len(body):
        ch = body[i]
        if ch == "{" and depth == 0 and re.search(r"\)\s*(const\s*)?(noexcept\s*)?$", cur):
            # a member function's body
            d, i = 1, i + 1
            while d:
                d += {"{": 1, "}": -1}.get(body[i], 0)
                i += 1
            statements.append(cur + "{}")
            cur = ""
            continue
        depth += {"{": 1, "}": -1}.get(ch, 0)
        if ch == ";" and depth == 0:
            statements.append(cur)
            cur = ""
        else:
            cur += ch
        i += 1
    names = []
    for st in statements:
        st = " ".join(st.split())
        if st.startswith("struct ") and "}" in st:
            st = st[st.rfind("}") + 1:].strip()  # a nested type: nothing declared with it here
        if not st or st.endswith("{}") or re.match(r"(static |using |struct |enum|template|public|private)", st):
            continue
        if re.search(r"\w\s*\([^)]*\)\s*(const)?$", st) and "=" not in st:
            continue  # a member function declared
        for piece in split_top(st, ","):
            head = re.split(r"=|\{", piece)[0].strip()
            m = re.search(r"(\w+)$", head)
            if m:
                names.append(m.group(1))
    return names


def source_files():
    for folder, _, files in os.walk(SRC):
        for f in sorted(files):
            if f.endswith((".hpp", ".cpp")):
                path = os.path.join(folder, f)
                yield os.path.relpath(path, SRC), strip_comments(open(path, encoding="utf-8").read())


def collect():
    fields = []  # (name, header, receivers)
    for header, struct, receivers in STRUCTS:
        text = strip_comments(open(os.path.join(SRC, header), encoding="utf-8").read())
        fields += [(n, header, receivers) for n in data_members(struct_body(text, struct))]
    by_name = {}
    for name, header, receivers in fields:
        by_name.setdefault(name, []).append((header, receivers))
    uses = {name: [] for name, _, _ in fields}
    pattern = re.compile(r"\b(" + "|".join(map(re.escape, by_name)) + r")\b")
    for rel, text in source_files():
        for number, line in enumerate(text.split("\n"), 1):
            for m in pattern.finditer(line):
                name = m.group(1)
                before, after = line[:m.start()], line[m.end():]
                reached = False
                for header, receivers in by_name[name]:
                    through = r"\b(" + "|".join(receivers) + r")\s*(\.|->)\s*$"
                    qualified = r"\b(" + "|".join(QUALIFIERS) + r")::\s*$"
                    bare = rel == header and not re.search(r"(\.|->|::)\s*$", before)
                    reached = reached or bool(re.search(through, before) or re.search(qualified, before) or bare)
                if not reached:
                    continue
                declaration = rel in [h for h, _ in by_name[name]] and re.match(
                    r"^\s*[\w:<>, ]*\b" + name + r"\b\s*(=|;|\{|,|\[)", line) and "return" not in line
                if declaration:
                    continue
                written = WRITE_AFTER.match(after) or WRITE_BEFORE.search(before)
                uses[name].append((rel, number, "write" if written else "read", line.strip()))
    return [n for n, _, _ in fields], uses


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--dead", action="store_true", help="only the fields nothing reads")
    parser.add_argument("--single", action="store_true", help="only the fields one folder reads")
    parser.add_argument("--uses", metavar="NAME", help="every use of one field")
    args = parser.parse_args()
    names, uses = collect()
    if args.uses:
        for rel, number, kind, line in uses.get(args.uses, []):
            print(f"{kind:5}  {rel}:{number}: {line}")
        return 0
    dead = 0
    for name in names:
        reads = [u for u in uses[name] if u[2] == "read"]
        writes = len(uses[name]) - len(reads)
        folders = sorted({u[0].split("/")[0] for u in reads})
        if args.dead and reads:
            continue
        if args.single and len(folders) != 1:
            continue
        dead += not reads
        print(f"{name:32} reads {len(reads):4}  writes {writes:4}  {' '.join(folders)}")
    return 1 if args.dead and dead else 0


if __name__ == "__main__":
    sys.exit(main())
